#include "nucleo/zip.hpp"

#include <array>
#include <limits>

namespace nucleo {
namespace {

constexpr std::array<std::uint32_t, 256> tabelaCRC() {
    std::array<std::uint32_t, 256> tabela{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tabela[i] = c;
    }
    return tabela;
}

constexpr auto kTabelaCRC = tabelaCRC();

constexpr std::uint16_t kVersaoNecessaria = 10;         // 1.0: stored files only
constexpr std::uint16_t kFeitoPor = (3u << 8) | 20u;    // Unix, format 2.0: the mode bits below count
constexpr std::uint16_t kNomesUTF8 = 0x0800;            // general purpose flag: names are UTF-8
constexpr std::uint32_t kModoArquivo = 0100644u << 16;  // a plain file, rw-r--r--
constexpr std::uint64_t kLimite = std::numeric_limits<std::uint32_t>::max();

// Little-endian fields, as the format writes every number.
void u16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void u32(std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}

struct DataDOS {
    std::uint16_t hora, data;
};

// MS-DOS date and time: years from 1980, seconds halved; dates before 1980 become its first day.
DataDOS dataDOS(const HoraCivil& h) {
    if (h.ano < 1980) return {0, (1u << 5) | 1u};
    const auto hora = static_cast<std::uint16_t>((h.hora << 11) | (h.minuto << 5) | (h.segundo / 2));
    const auto data = static_cast<std::uint16_t>(((h.ano - 1980) << 9) | (h.mes << 5) | h.dia);
    return {hora, data};
}

// The fields a file's local header and its central directory entry share, from "version needed" on.
void camposComuns(std::string& s, const ArquivoNoZip& a, std::uint32_t crc, DataDOS quando) {
    u16(s, kVersaoNecessaria);
    u16(s, kNomesUTF8);
    u16(s, 0);  // method: stored
    u16(s, quando.hora);
    u16(s, quando.data);
    u32(s, crc);
    u32(s, static_cast<std::uint32_t>(a.conteudo.size()));  // compressed size
    u32(s, static_cast<std::uint32_t>(a.conteudo.size()));
    u16(s, static_cast<std::uint32_t>(a.nome.size()));
    u16(s, 0);  // extra field length
}

}  // namespace

std::uint32_t crc32(std::string_view dados) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : dados)
        c = kTabelaCRC[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Resultado<std::string> montarZip(const std::vector<ArquivoNoZip>& arquivos, const HoraCivil& quando) {
    if (arquivos.size() > std::numeric_limits<std::uint16_t>::max())
        return falha(Erro("zip: arquivos demais para um pacote"));
    const DataDOS data = dataDOS(quando);
    std::string zip, diretorio;
    for (const ArquivoNoZip& a : arquivos) {
        if (a.nome.size() > std::numeric_limits<std::uint16_t>::max() || a.conteudo.size() >= kLimite ||
            zip.size() + a.conteudo.size() + a.nome.size() + 30 >= kLimite)
            return falha(Erro("zip: pacote maior que 4 GiB"));
        const std::uint32_t crc = crc32(a.conteudo);
        const auto deslocamento = static_cast<std::uint32_t>(zip.size());

        u32(zip, 0x04034b50);
        camposComuns(zip, a, crc, data);
        zip += a.nome;
        zip += a.conteudo;

        u32(diretorio, 0x02014b50);
        u16(diretorio, kFeitoPor);
        camposComuns(diretorio, a, crc, data);
        u16(diretorio, 0);  // comment length
        u16(diretorio, 0);  // disk number
        u16(diretorio, 0);  // internal attributes
        u32(diretorio, kModoArquivo);
        u32(diretorio, deslocamento);
        diretorio += a.nome;
    }
    if (zip.size() + diretorio.size() >= kLimite) return falha(Erro("zip: pacote maior que 4 GiB"));
    const auto inicioDiretorio = static_cast<std::uint32_t>(zip.size());
    zip += diretorio;
    u32(zip, 0x06054b50);
    u16(zip, 0);  // this disk
    u16(zip, 0);  // the directory's disk
    u16(zip, static_cast<std::uint32_t>(arquivos.size()));
    u16(zip, static_cast<std::uint32_t>(arquivos.size()));
    u32(zip, static_cast<std::uint32_t>(diretorio.size()));
    u32(zip, inicioDiretorio);
    u16(zip, 0);  // comment length
    return zip;
}

}  // namespace nucleo
