// The stored zip writer: CRC-32 against the format's check values, and the classic format's limits.
#include "nucleo/zip.hpp"

#include <gtest/gtest.h>

namespace {

struct CasoCRC {
    std::string dados;
    std::uint32_t crc;
};

class CRC32 : public ::testing::TestWithParam<CasoCRC> {};

TEST_P(CRC32, ValorDeConferencia) {
    EXPECT_EQ(nucleo::crc32(GetParam().dados), GetParam().crc);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CRC32,
    ::testing::Values(CasoCRC{"", 0}, CasoCRC{"a", 0xE8B7BE43u}, CasoCRC{"123456789", 0xCBF43926u},
                      CasoCRC{"The quick brown fox jumps over the lazy dog", 0x414FA339u},
                      CasoCRC{std::string(3, '\0'), 0xFF41D912u}));

const nucleo::HoraCivil kQuandoZip{.ano = 2026, .mes = 12, .dia = 17, .hora = 13, .minuto = 5, .segundo = 43};

TEST(MontarZip, VazioTemSoOFimDoDiretorio) {
    const auto zip = nucleo::montarZip({}, kQuandoZip);
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(*zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(MontarZip, RecusaMaisArquivosQueOFormatoConta) {
    const std::vector<nucleo::ArquivoNoZip> demais(65536, nucleo::ArquivoNoZip{"a", ""});
    const auto zip = nucleo::montarZip(demais, kQuandoZip);
    ASSERT_FALSE(zip.has_value());
    EXPECT_EQ(zip.error().mensagem(), "zip: arquivos demais para um pacote");
    EXPECT_TRUE(nucleo::montarZip({demais.begin(), demais.end() - 1}, kQuandoZip).has_value());
}

}  // namespace
