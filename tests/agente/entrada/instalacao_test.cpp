// servico-instalar refuses an executable that other accounts may replace, and says what to do instead.
#include "agente/entrada/instalacao.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../../apoio/ambiente.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/local_protegido.hpp"

// What the platform says of a file in the temporary folder decides: refused with the path and what to do
// (Linux: the temporary folder is everyone's), or accepted (Wine, whose folders only its administrator
// user writes).
TEST(InstalacaoDoServico, RecusaExecutavelQueOutrosPodemAlterar) {
    apoio::PastaTemporaria pasta;
    const auto baixado = pasta.caminho() / "vestrio-baixado";
    std::ofstream(baixado, std::ios::binary) << "programa";
    const auto alteravel = plataforma::caminhoAlteravelPorOutros(baixado);
    ASSERT_TRUE(alteravel.has_value()) << alteravel.error().mensagem();

    const auto r = agente::conferirLocalDoExecutavel(baixado);
    ASSERT_EQ(r.has_value(), !alteravel->has_value());
    if (r) return;
    const std::string mensagem = r.error().mensagem();
    EXPECT_TRUE(mensagem.starts_with("o serviço não foi instalado: " + plataforma::textoCaminho(**alteravel) +
                                     " pode ser alterado por usuários sem direitos de administrador"))
        << mensagem;
    EXPECT_NE(mensagem.find(plataforma::textoCaminho(std::filesystem::canonical(baixado))), std::string::npos)
        << mensagem;
    EXPECT_NE(mensagem.find("Instale o pacote do Vestrio, ou copie o executável para " +
                            plataforma::textoCaminho(plataforma::pastaProtegidaDeProgramas())),
              std::string::npos)
        << mensagem;
}

TEST(InstalacaoDoServico, ExecutavelInexistenteEhErroDeConferencia) {
    apoio::PastaTemporaria pasta;
    const auto r = agente::conferirLocalDoExecutavel(pasta.caminho() / "nao-existe");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().mensagem().starts_with("conferir quem pode alterar ")) << r.error().mensagem();
}
