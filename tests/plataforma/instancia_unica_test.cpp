#include "plataforma/instancia_unica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ambiente.hpp"

namespace {

std::string nomeNovo() {
    return "Local\\VestrioTeste" + std::to_string(std::random_device{}());
}

TEST(InstanciaUnica, SegundaReivindicacaoDoMesmoNomeNaoEhUnicaAteAPrimeiraAcabar) {
#ifndef _WIN32
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario runtime("XDG_RUNTIME_DIR", pasta.caminho().string());
#endif
    const std::string nome = nomeNovo();
    auto primeira = std::make_unique<plataforma::InstanciaUnica>(nome);
    EXPECT_TRUE(primeira->unica());
    {
        plataforma::InstanciaUnica segunda(nome);
        EXPECT_FALSE(segunda.unica());
        plataforma::InstanciaUnica outroNome(nomeNovo());
        EXPECT_TRUE(outroNome.unica());
    }
    // A refused claim does not release the first one.
    EXPECT_FALSE(plataforma::InstanciaUnica(nome).unica());
    primeira.reset();
    EXPECT_TRUE(plataforma::InstanciaUnica(nome).unica());
}

}  // namespace
