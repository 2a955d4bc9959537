#include "plataforma/chamado.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <random>

#include "ambiente.hpp"

namespace {

std::string nomeDeChamado() {
    return "Local\\VestrioChamadoTeste" + std::to_string(std::random_device{}());
}

class Chamado : public ::testing::Test {
#ifndef _WIN32
    apoio::PastaTemporaria pasta_;
    apoio::AmbienteTemporario runtime_{"XDG_RUNTIME_DIR", pasta_.caminho().string()};
#endif
  protected:
    const std::string nome_ = nomeDeChamado();
};

TEST_F(Chamado, ChamadaAcordaQuemEsperaEOFimAcordaParaSempre) {
    plataforma::Chamado ouvinte(nome_);
    auto espera = std::async(std::launch::async, [&] { return ouvinte.esperar(); });
    ASSERT_TRUE(plataforma::chamar(nome_).has_value());
    EXPECT_TRUE(espera.get());

    auto ultima = std::async(std::launch::async, [&] { return ouvinte.esperar(); });
    ouvinte.encerrar();
    EXPECT_FALSE(ultima.get());
    EXPECT_FALSE(ouvinte.esperar()) << "depois do fim, nenhuma espera bloqueia";
}

TEST_F(Chamado, ChamadasAcumuladasSaoUmaSoEspera) {
    plataforma::Chamado ouvinte(nome_);
    ASSERT_TRUE(plataforma::chamar(nome_).has_value());
    ASSERT_TRUE(plataforma::chamar(nome_).has_value());
    EXPECT_TRUE(ouvinte.esperar());
    ouvinte.encerrar();
    EXPECT_FALSE(ouvinte.esperar()) << "a segunda chamada acordou uma segunda espera";
}

TEST_F(Chamado, SemOuvinteAChamadaFalha) {
    EXPECT_FALSE(plataforma::chamar(nome_).has_value());
    auto ouvinte = std::make_unique<plataforma::Chamado>(nome_);
    EXPECT_FALSE(plataforma::chamar(nomeDeChamado()).has_value()) << "outro nome";
    ouvinte.reset();
    EXPECT_FALSE(plataforma::chamar(nome_).has_value()) << "o ouvinte acabou";
}

}  // namespace
