#include "agente/entrada/entrada.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "../../apoio/processo_falso.hpp"
#include "nucleo/log.hpp"

using namespace agente;

namespace {

using apoio::ProcessoFalso;

struct Execucao {
    int codigo = -1;
    std::string saida, erros, log;
    std::vector<std::string> chamados;  // "nome arg1 arg2"
};

const std::string kPausa = "\nPressione Enter para fechar...";
#ifdef _WIN32
const std::string kAvisoElevacao =
    "Este comando precisa de Administrador. Abrindo uma nova janela como Administrador (confirme o aviso do "
    "Windows)...\n";
const std::string kErroElevacao =
    "ERRO: não foi possível pedir Administrador: The operation was canceled by the user.\n"
    "Como resolver: botão direito no PowerShell > Executar como administrador, e rode o comando de "
    "novo.\n";
#else
const std::string kAvisoElevacao =
    "Este comando precisa de root (administrador). Rodando de novo com sudo (ou pela janela de senha do "
    "sistema)...\n";
const std::string kErroElevacao =
    "ERRO: não foi possível pedir root (administrador): The operation was canceled by the user.\n"
    "Como resolver: rode o mesmo comando com sudo na frente (por exemplo: sudo vestrio diagnosticar).\n";
#endif

Execucao rodar(std::vector<std::string> args, ProcessoFalso& p, const std::string& falhaDe = "") {
    Execucao e;
    TabelasDeDespacho t;
    auto registrar = [&e, falhaDe](std::string nome) {
        return [&e, nome, falhaDe](const std::vector<std::string>& a) -> nucleo::Status {
            std::string chamada = nome;
            for (const auto& x : a)
                chamada += " " + x;
            e.chamados.push_back(chamada);
            if (nome == falhaDe) return nucleo::falha(nucleo::Erro("deu errado"));
            return {};
        };
    };
    for (const char* n : {"servico", "bandeja", "servico-instalar", "servico-remover"})
        t.papeis[n] = registrar(n);
    for (const char* n : {"diagnosticar", "configurar", "leitores", "capturar", "comparar", "conectar"}) {
        t.comandos[n] = registrar(n);
    }
    std::istringstream entrada("\n");
    std::ostringstream saida, erros;
    Terminal terminal{entrada, saida, erros};
    nucleo::definirDestinoLog([&e](std::string_view l) { e.log += std::string(l.substr(20)); });
    e.codigo = executar(std::move(args), t, p, terminal);
    nucleo::definirDestinoLog({});
    e.saida = saida.str();
    e.erros = erros.str();
    return e;
}

}  // namespace

TEST(Entrada, EscolhaSemArgumentos) {
    struct Caso {
        bool servico, console, administrador;
        std::vector<std::string> chamados;
        std::vector<std::vector<std::string>> relancados;
        std::string saida;
    };
    const Caso casos[] = {
        {true, true, false, {"servico"}, {}, ""},
        {false, false, false, {"bandeja"}, {}, ""},
        {false, true, true, {"diagnosticar"}, {}, ""},
        {false, true, false, {}, {{"diagnosticar"}}, kAvisoElevacao},
    };
    for (const auto& c : casos) {
        ProcessoFalso p;
        p.servico = c.servico, p.console = c.console, p.administrador = c.administrador;
        const Execucao e = rodar({}, p);
        EXPECT_EQ(e.codigo, 0);
        EXPECT_EQ(e.chamados, c.chamados);
        EXPECT_EQ(p.relancados, c.relancados);
        EXPECT_EQ(e.saida, c.saida);
    }
}

TEST(Entrada, ComandosEPedidoDeAdministrador) {
    struct Caso {
        std::vector<std::string> args;
        bool administrador, duploClique;
        std::optional<std::string> falhaRelancar;
        int codigo;
        std::vector<std::string> chamados;
        std::string saida, erros;
    };
    const Caso casos[] = {
        {{"leitores", "x", "y"}, false, false, {}, 0, {"leitores x y"}, "", ""},
        {{"comparar", "a.png", "b.png"}, false, true, {}, 0, {"comparar a.png b.png"}, kPausa, ""},
        {{"capturar", "a b.png"}, true, false, {}, 0, {"capturar a b.png"}, "", ""},
        {{"capturar", "a b.png"}, false, true, {}, 0, {}, kAvisoElevacao, ""},
        {{"conectar"},
         false,
         false,
         "The operation was canceled by the user.",
         1,
         {},
         kAvisoElevacao,
         kErroElevacao},
        {{"configurar"},
         false,
         true,
         "The operation was canceled by the user.",
         1,
         {},
         kAvisoElevacao + kPausa,
         kErroElevacao},
    };
    for (const auto& c : casos) {
        ProcessoFalso p;
        p.administrador = c.administrador, p.duploClique = c.duploClique, p.falhaRelancar = c.falhaRelancar;
        const Execucao e = rodar(c.args, p);
        EXPECT_EQ(e.codigo, c.codigo) << c.args[0];
        EXPECT_EQ(e.chamados, c.chamados) << c.args[0];
        EXPECT_EQ(e.saida, c.saida) << c.args[0];
        EXPECT_EQ(e.erros, c.erros) << c.args[0];
        EXPECT_TRUE(p.consolePreparado);
        EXPECT_TRUE(p.mensagens.empty());
        if (!c.administrador) {
            ASSERT_EQ(p.relancados.size(), c.chamados.empty() ? 1u : 0u);
            if (!p.relancados.empty()) {
                EXPECT_EQ(p.relancados[0], c.args);
            }
        }
    }
}

TEST(Entrada, NomeDesconhecidoMostraOUsoESai2) {
    for (const bool duploClique : {false, true}) {
        for (const char* nome : {"Diagnosticar", "ajuda", "diag", ""}) {
            ProcessoFalso p;
            p.duploClique = duploClique;
            const Execucao e = rodar({nome}, p);
            EXPECT_EQ(e.codigo, 2);
            EXPECT_EQ(e.saida, textoUso() + "\n" + (duploClique ? kPausa : ""));
            EXPECT_TRUE(e.chamados.empty());
        }
    }
}

TEST(Entrada, FalhaDeComandoViraLinhaERRO) {
    for (const bool duploClique : {false, true}) {
        ProcessoFalso p;
        p.administrador = true;
        p.duploClique = duploClique;
        const Execucao e = rodar({"diagnosticar", "-leitura"}, p, "diagnosticar");
        EXPECT_EQ(e.codigo, 1);
        EXPECT_EQ(e.chamados, std::vector<std::string>{"diagnosticar -leitura"});
        EXPECT_EQ(e.erros, "ERRO: deu errado\n");
        EXPECT_EQ(e.saida, duploClique ? kPausa : "");
    }
}

TEST(Entrada, PapeisNuncaPausamNemImprimemERRO) {
    struct Caso {
        std::vector<std::string> args;
        bool administrador;
        std::optional<std::string> falhaRelancar;
        std::string falhaDe;
        int codigo;
        std::vector<std::string> chamados;
        std::vector<std::string> mensagens;
        std::string log;
    };
    const Caso casos[] = {
        {{"bandeja", "ignorado"}, false, {}, "", 0, {"bandeja ignorado"}, {}, ""},
        {{"bandeja"}, false, {}, "bandeja", 1, {"bandeja"}, {"deu errado"}, "bandeja: deu errado\n"},
        {{"servico"}, false, {}, "servico", 1, {"servico"}, {}, "servico: deu errado\n"},
        {{"servico-instalar"}, true, {}, "", 0, {"servico-instalar"}, {}, ""},
        {{"servico-instalar"}, false, {}, "", 0, {}, {}, ""},
        {{"servico-remover"},
         false,
         "The operation was canceled by the user.",
         "",
         1,
         {},
         {"Não foi possível pedir permissão de administrador: The operation was canceled by the user."},
         ""},
    };
    for (const auto& c : casos) {
        ProcessoFalso p;
        p.duploClique = true;
        p.administrador = c.administrador, p.falhaRelancar = c.falhaRelancar;
        const Execucao e = rodar(c.args, p, c.falhaDe);
        EXPECT_EQ(e.codigo, c.codigo) << c.args[0];
        EXPECT_EQ(e.chamados, c.chamados) << c.args[0];
        EXPECT_EQ(p.mensagens, c.mensagens) << c.args[0];
        EXPECT_EQ(e.log, c.log) << c.args[0];
        EXPECT_EQ(e.saida, "");
        EXPECT_EQ(e.erros, "");
        EXPECT_FALSE(p.consolePreparado);
        if (c.chamados.empty()) {
            EXPECT_EQ(p.relancados, std::vector<std::vector<std::string>>{c.args});
        }
    }
}
