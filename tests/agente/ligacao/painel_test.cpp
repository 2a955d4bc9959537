#include "agente/ligacao/painel.hpp"

#include <gtest/gtest.h>

#include "agente/produto.hpp"
#include "nucleo/formatacao.hpp"

namespace {

using namespace std::chrono_literals;
using agente::Painel;

// A clock that moves one second at each reading, from a fixed UTC instant.
struct RelogioDeTeste {
    nucleo::Instante atual = nucleo::Instante(std::chrono::seconds(1'700'000'000));
    Painel::Relogio funcao() {
        return [this] { return atual += 1s; };
    }
};

TEST(Painel, NovoPainelEmJSON) {
    RelogioDeTeste r;
    Painel p(r.funcao());
    EXPECT_EQ(agente::jsonEstado(p.Atual()),
              R"({"situacao":"iniciando","desde":")" + nucleo::textoRFC3339(r.atual) +
                  R"(","leituras":0,"ultima_leitura":"0001-01-01T00:00:00Z","versao":")" + agente::versao +
                  "\"}");
}

TEST(Painel, TodosOsCamposEmJSON) {
    const agente::Estado e{.Situacao = agente::SituacaoPosto::erro,
                           .Detalhe = "falhou <x>",
                           .Codigo = "123456",
                           .Servidor = "ws://h/agente",
                           .Leituras = 7,
                           .UltimoErroLeitura = "sem dedo",
                           .Versao = "v"};
    EXPECT_EQ(
        agente::jsonEstado(e),
        R"({"situacao":"erro","detalhe":"falhou \u003cx\u003e","codigo":"123456","servidor":"ws://h/agente",)"
        R"("desde":"0001-01-01T00:00:00Z","leituras":7,"ultima_leitura":"0001-01-01T00:00:00Z",)"
        R"("ultimo_erro_leitura":"sem dedo","versao":"v"})");
}

// The reader, the server set in the station and the last capture's grade come after "versao", each only
// once known; the server is shown without its password before any connection.
TEST(Painel, LeitorServidorEQualidadeEmJSON) {
    RelogioDeTeste r;
    Painel p(r.funcao());
    const std::string antes = agente::jsonEstado(p.Atual());
    p.UsandoLeitor("");
    EXPECT_EQ(agente::jsonEstado(p.Atual()), antes) << "sem leitor escolhido, nada muda";
    p.UsandoServidor("wss://ana:s3nha@s/agente");
    p.UsandoLeitor("Futronic FS88, série 12");
    p.QualidadeMedida(78, 41, "regular");
    EXPECT_EQ(
        agente::jsonEstado(p.Atual()),
        R"({"situacao":"iniciando","servidor":"wss://***@s/agente","desde":")" +
            nucleo::textoRFC3339(*p.Atual().Desde) +
            R"(","leituras":0,"ultima_leitura":"0001-01-01T00:00:00Z","versao":")" + agente::versao +
            R"(","leitor":"Futronic FS88, série 12","qualidade":78,"minucias":41,"classificacao":"regular"})");
    p.QualidadeMedida(0, 3, "ruim");
    EXPECT_EQ(p.Atual().Qualidade, 0) << "nota zero também é uma nota";
    EXPECT_NE(agente::jsonEstado(p.Atual()).find(R"("qualidade":0,"minucias":3,"classificacao":"ruim"})"),
              std::string::npos);
}

TEST(Painel, MesmaSituacaoRenovaDetalheMasNaoODesde) {
    RelogioDeTeste r;
    Painel p(r.funcao());
    p.Reconectando("primeira");
    const auto desde = p.Atual().Desde;
    p.Reconectando("segunda");
    EXPECT_EQ(p.Atual().Detalhe, "segunda");
    EXPECT_EQ(p.Atual().Desde, desde);
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::conectando);
    p.Reconectando("");
    EXPECT_EQ(p.Atual().Detalhe, "");
    EXPECT_EQ(p.Atual().Desde, desde);
}

TEST(Painel, CodigoDeVinculo) {
    RelogioDeTeste r;
    Painel p(r.funcao());
    p.AguardandoVinculo("111111");
    const auto desde = p.Atual().Desde;
    p.AguardandoVinculo("222222");
    EXPECT_EQ(p.Atual().Codigo, "222222");
    EXPECT_EQ(p.Atual().Desde, desde);
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::aguardandoVinculo);

    p.Conectado("wss://s/agente");
    EXPECT_EQ(p.Atual().Codigo, "");
    EXPECT_EQ(p.Atual().Servidor, "wss://s/agente");
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::online);
    EXPECT_NE(p.Atual().Desde, desde);

    p.Reconectando("caiu");
    EXPECT_EQ(p.Atual().Servidor, "wss://s/agente");

    p.Conectado("wss://ana:s3nha@s/agente");
    EXPECT_EQ(p.Atual().Servidor, "wss://***@s/agente");
    EXPECT_EQ(agente::jsonEstado(p.Atual()).find("s3nha"), std::string::npos);
}

TEST(Painel, Leituras) {
    RelogioDeTeste r;
    Painel p(r.funcao());
    p.LeituraFalhou(nucleo::Erro("nenhum dedo"));
    EXPECT_EQ(p.Atual().Leituras, 0);
    EXPECT_EQ(p.Atual().UltimoErroLeitura, "nenhum dedo");
    EXPECT_FALSE(p.Atual().UltimaLeitura);
    p.LeituraFeita();
    EXPECT_EQ(p.Atual().Leituras, 1);
    EXPECT_EQ(p.Atual().UltimoErroLeitura, "");
    EXPECT_EQ(p.Atual().UltimaLeitura, r.atual);
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::iniciando);
}

TEST(Painel, ParadoESemConfiguracao) {
    Painel p;
    p.Parado(nucleo::Erro(""));
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::erro);
    EXPECT_EQ(agente::jsonEstado(p.Atual()).find("detalhe"), std::string::npos);
    p.Parado(nucleo::erroF("envolve: %w", nucleo::Erro("causa")));
    EXPECT_EQ(p.Atual().Detalhe, "envolve: causa");
    p.SemConfiguracao();
    EXPECT_EQ(p.Atual().Situacao, agente::SituacaoPosto::semConfiguracao);
    EXPECT_EQ(p.Atual().Detalhe,
              "instalação sem endereço do servidor: baixe o conector de novo no site do Tavrino Didora");
}

}  // namespace
