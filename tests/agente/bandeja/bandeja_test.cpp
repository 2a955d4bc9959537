/*
 * Drives the tray object against a fake icon, a scripted service and recorded actions, so no real
 * browser or service is involved. States reach the icon either directly through aplicar or by way
 * of atualizar and pronta, which ask the service; the tests then compare the icon's recorded tips,
 * images and attention flags. Panel openings go through servirPainel, which yields an address, and
 * then abrirEndereco, which receives it. The scenario is shared with the tray by pointer and may
 * be touched from other threads, so it is declared before the tray and guards its records with a
 * mutex.
 */
#include "agente/bandeja/bandeja.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "agente/bandeja/aparencia_bandeja.hpp"
#include "agente/bandeja/arquivos_ui.hpp"
#include "icone_falso.hpp"
#include "log_teste.hpp"

namespace {

using agente::Estado;
using agente::SituacaoPosto;
using agente::Verificacao;

// A service whose states come from a list (the last one repeats), and the tray's actions recorded.
struct Cenario {
    teste::IconeFalso icone;
    std::mutex mu;
    // Must hold at least one state, because the lookup in servico() uses at() and would throw on
    // an empty list.
    std::vector<Estado> estados{Estado{.Situacao = SituacaoPosto::online}};
    size_t consultas = 0;
    nucleo::Resultado<std::vector<Verificacao>> doServico = std::vector<Verificacao>{};
    int paineisIniciados = 0;
    std::optional<nucleo::Erro> falhaDoPainel;
    std::vector<std::string> abertos;
    std::condition_variable abriu;
    int registrosAbertos = 0;

    // Waits a bounded time for `n` addresses opened.
    size_t esperarAbertos(size_t n) {
        // The count is returned even when the ten seconds run out, so a missing opening fails the
        // caller's comparison instead of hanging the test.
        std::unique_lock t(mu);
        abriu.wait_for(t, std::chrono::seconds(10), [&] { return abertos.size() >= n; });
        return abertos.size();
    }

    // The functions capture this, so the scenario has to outlive the tray that receives them.
    // Changing estados or doServico later affects the next call, since both are read at call time.
    agente::ServicoLocal servico() {
        return {
            .estado =
                [this] {
                    std::lock_guard t(mu);
                    // The index stops at the last entry while consultas keeps growing: with five
                    // states, the sixth query still reads index 4.
                    return estados.at(std::min(consultas++, estados.size() - 1));
                },
            .diagnostico = [this] { return doServico; },
            .testarLeitura =
                [] { return nucleo::Resultado<Verificacao>(agente::passou("Leitura de teste", "ok")); },
            .pacoteSuporte = [] { return nucleo::Resultado<std::string>(std::string("PK")); },
        };
    }

    agente::AcoesBandeja acoes() {
        return {
            .verificarLeitores =
                [] {
                    return std::vector<Verificacao>{agente::passou("Leitor USB e driver", "usb"),
                                                    agente::passou("Leitor visto", "wbf")};
                },
            .servirPainel = [this](agente::InterfaceWeb) -> nucleo::Resultado<agente::PainelServido> {
                // Counts the attempt before looking at falhaDoPainel, so failed starts are
                // included in paineisIniciados.
                std::lock_guard t(mu);
                ++paineisIniciados;
                if (falhaDoPainel) return nucleo::falha(*falhaDoPainel);
                return agente::PainelServido{"http://127.0.0.1:9/segredo/", nullptr};
            },
            .abrirEndereco =
                [this](const std::string& url) {
                    {
                        // The lock ends with the inner block, before the notification, so a woken
                        // waiter can take the mutex at once.
                        std::lock_guard t(mu);
                        abertos.push_back(url);
                    }
                    abriu.notify_all();
                },
            .abrirRegistro =
                [this] {
                    std::lock_guard t(mu);
                    ++registrosAbertos;
                },
        };
    }
};

// Gives the image bytes for a colour, which lets tests compare what the icon received with the
// embedded file instead of with a colour name.
std::string icone(const std::string& cor) {
    return std::string(*agente::arquivoUI("ui/bandeja-" + cor + ".ico"));
}

TEST(Bandeja, AplicarTrocaOIconeSoQuandoACorMuda) {
    Cenario c;
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    b.aplicar({.Situacao = SituacaoPosto::conectando, .Detalhe = "um"});
    b.aplicar({.Situacao = SituacaoPosto::conectando, .Detalhe = "dois"});
    b.aplicar({.Situacao = SituacaoPosto::online});
    b.aplicar({.Situacao = SituacaoPosto::online, .UltimoErroLeitura = "sem dedo"});
    b.aplicar({.Situacao = SituacaoPosto::online});
    // Five states give four images: the second "conectando" is yellow like the first and sets
    // nothing. The tip below is still updated all five times, because its text changed each time.
    EXPECT_EQ(c.icone.icones,
              (std::vector<std::string>{icone("amarelo"), icone("verde"), icone("amarelo"), icone("verde")}));
    EXPECT_EQ(c.icone.dicas, (std::vector<std::string>{
                                 "Vestrio — Conectando ao Tavrino: um",
                                 "Vestrio — Conectando ao Tavrino: dois",
                                 "Vestrio — Online: pronto para ler digitais",
                                 "Vestrio — Online, mas a última leitura falhou: sem dedo",
                                 "Vestrio — Online: pronto para ler digitais",
                             }));
}

TEST(Bandeja, PedeAtencaoSoNoVermelhoEQuandoACorMuda) {
    Cenario c;
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    for (const auto situacao : {SituacaoPosto::online, SituacaoPosto::servicoParado, SituacaoPosto::erro,
                                SituacaoPosto::aguardandoVinculo, SituacaoPosto::online})
        b.aplicar({.Situacao = situacao});
    // Five states leave four records. The step from servicoParado to erro stays red, so it adds
    // none; only the change into red records true.
    EXPECT_EQ(c.icone.atencoes, (std::vector<bool>{false, true, false, false}));
}

TEST(Bandeja, SemLugarParaOIconeAvisaUmaVezEAbreOPainel) {
    struct Caso {
        std::optional<nucleo::Erro> semLugar;
        bool abre;
    };
    for (const Caso& caso : {Caso{std::nullopt, false}, Caso{nucleo::Erro("não há bandeja"), true}}) {
        Cenario c;
        c.icone.semLugar = caso.semLugar;
        teste::LogTeste log;
        agente::Bandeja b(c.icone, c.servico(), c.acoes());
        b.pronta();
        EXPECT_EQ(b.abrirPainelSemIcone(), caso.abre);
        if (caso.abre) {
            EXPECT_EQ(c.esperarAbertos(1), 1u);
        }
        // Stops the tray before abertos and the log are compared, as abertos is read here without
        // the mutex.
        b.parar();
        EXPECT_EQ(c.abertos.size(), caso.abre ? 1u : 0u);
        EXPECT_EQ(log.comPrefixo("bandeja: "),
                  caso.abre
                      ? std::vector<std::string>{"bandeja: não há bandeja; o painel abre no navegador, com "
                                                 "o status e o código de vínculo"}
                      : std::vector<std::string>{});
    }
}

TEST(Bandeja, DicaComOPrefixoSegueARegraDos127Caracteres) {
    const std::string prefixo = "Vestrio — Parado: ";  // 18 characters
    struct Caso {
        size_t detalhe;
        bool inteira;
    };
    // 18 + 109 = 127 characters fit whole; 18 + 110 = 128 do not. The prefix therefore counts
    // towards the limit.
    for (const Caso caso : {Caso{109, true}, Caso{110, false}}) {
        Cenario c;
        agente::Bandeja b(c.icone, c.servico(), c.acoes());
        const std::string detalhe(caso.detalhe, 'd');
        b.aplicar({.Situacao = SituacaoPosto::erro, .Detalhe = detalhe});
        const std::string completa = prefixo + detalhe;
        // Dropping two bytes equals dropping two characters here because the text ends in plain
        // 'd's: 128 - 2 + the ellipsis = 127.
        EXPECT_EQ(c.icone.dicas.at(0),
                  caso.inteira ? completa : completa.substr(0, completa.size() - 2) + "…");
    }
}

TEST(Bandeja, ProntaMontaOMenuEAcompanhaOServico) {
    Cenario c;
    c.estados = {Estado{.Situacao = SituacaoPosto::online, .UltimoErroLeitura = "sem dedo"}};
    {
        agente::Bandeja b(c.icone, c.servico(), c.acoes());
        b.pronta();
        // Item 1 is the status line, which starts as "Iniciando...". Waiting for it to change
        // proves that the service's first answer was applied before the tray is stopped.
        c.icone.esperar([&] { return c.icone.itens.at(1).titulo != "Iniciando..."; });
        b.parar();
    }
    ASSERT_EQ(c.icone.itens.size(), 7u);
    const std::pair<std::string, bool> menu[] = {
        {"Tavrino Didora — Vestrio", false},
        {"Online, mas a última leitura falhou: sem dedo", false},
        {"-", false},
        {"Abrir painel (status, teste e diagnóstico)", true},
        {"Abrir registro (log)", true},
        {"-", false},
        {"Fechar ícone (o conector continua funcionando)", true},
    };
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(c.icone.itens[i].titulo, menu[i].first) << i;
        EXPECT_EQ(c.icone.itens[i].ativo, menu[i].second) << i;
    }
    // The starting look comes first, before the service has answered.
    EXPECT_EQ(c.icone.dicas.at(0), "Vestrio — Iniciando...");
    EXPECT_EQ(c.icone.icones.at(0), icone("amarelo"));
    EXPECT_EQ(c.icone.dicas.at(1), "Vestrio — Online, mas a última leitura falhou: sem dedo");
    // The starting look and the failed-reading state are both yellow, so the service's answer
    // changes the tip but sets no second image.
    EXPECT_EQ(c.icone.icones.size(), 1u);
}

TEST(Bandeja, ItensDoMenuEhCliqueNoIcone) {
    Cenario c;
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    b.pronta();
    // Items are picked by position, counting titles and separators from zero, so a change in the
    // menu's order must be carried over to these indexes.
    c.icone.itens.at(4).aoClicar();  // Abrir registro
    c.icone.itens.at(3).aoClicar();  // Abrir painel
    c.icone.cliqueNoIcone();         // left click, on the caller's thread
    c.icone.itens.at(6).aoClicar();  // Fechar ícone
    // Waits for the exit to be recorded before stopping the tray and reading the counters.
    c.icone.esperar([&] { return c.icone.saidas > 0; });
    b.parar();
    EXPECT_EQ(c.icone.saidas, 1);
    EXPECT_EQ(c.registrosAbertos, 1);
    EXPECT_EQ(c.paineisIniciados, 1);
    // The menu item and the icon click each open the address, yet the panel was started once: the
    // second opening reuses the address already served.
    EXPECT_EQ(c.abertos, (std::vector<std::string>(2, "http://127.0.0.1:9/segredo/")));
}

TEST(Bandeja, PainelAbreSozinhoUmaVezQuandoOVinculoEhPedido) {
    Cenario c;
    // Each atualizar() takes the next state. The code changes while waiting, then the station goes
    // online and asks for linking again; neither the new code nor the second request may open the
    // panel again.
    c.estados = {
        {.Situacao = SituacaoPosto::conectando, .Detalhe = "x"},
        {.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "123456"},
        {.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "654321"},
        {.Situacao = SituacaoPosto::online},
        {.Situacao = SituacaoPosto::aguardandoVinculo, .Codigo = "111222"},
    };
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    b.atualizar();
    EXPECT_TRUE(c.abertos.empty());
    b.atualizar();
    EXPECT_EQ(c.icone.dicas.back(), "Vestrio — Aguardando vínculo: código 123 456");
    EXPECT_EQ(c.icone.icones.back(), icone("amarelo"));
    EXPECT_EQ(c.abertos.size(), 1u);
    // Consumes the last three states: code 654321, online and code 111222. The tip follows the
    // newest code while the count of openings stays at one.
    for (int i = 0; i < 3; ++i)
        b.atualizar();
    EXPECT_EQ(c.icone.dicas.back(), "Vestrio — Aguardando vínculo: código 111 222");
    EXPECT_EQ(c.abertos.size(), 1u);
    EXPECT_EQ(c.paineisIniciados, 1);
}

TEST(Bandeja, PainelIniciaUmaVezComChamadasSimultaneas) {
    Cenario c;
    // Holds servirPainel inside its call until the promise is fulfilled, so callers arriving
    // meanwhile find a start still in progress.
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::atomic<int> inicios = 0;
    auto acoes = c.acoes();
    acoes.servirPainel = [&](agente::InterfaceWeb) -> nucleo::Resultado<agente::PainelServido> {
        // Counted before the wait, so a second start would show up even if it were also held.
        ++inicios;
        liberado.wait();
        return agente::PainelServido{"http://127.0.0.1:9/s/", nullptr};
    };
    agente::Bandeja b(c.icone, c.servico(), acoes);
    std::vector<std::thread> chamadas;
    for (int i = 0; i < 4; ++i)
        chamadas.emplace_back([&] { b.abrirPainel(); });
    liberar.set_value();
    // Joining makes it valid to read abertos without the mutex. Four callers share one start, yet
    // each opens the browser once.
    for (auto& t : chamadas)
        t.join();
    EXPECT_EQ(inicios, 1);
    // Nobody opened the browser before the address existed.
    EXPECT_EQ(c.abertos, std::vector<std::string>(4, "http://127.0.0.1:9/s/"));
}

TEST(Bandeja, PainelQueNaoIniciaEhRegistradoENuncaTentadoDeNovo) {
    teste::LogTeste log;
    Cenario c;
    c.falhaDoPainel = nucleo::Erro("listen tcp: sem portas");
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    b.abrirPainel();
    b.abrirPainel();
    EXPECT_EQ(c.paineisIniciados, 1);
    EXPECT_TRUE(c.abertos.empty());
    // Two log lines against one start: the second call reports the stored failure again without
    // another attempt.
    EXPECT_EQ(log.comPrefixo("painel: "), std::vector<std::string>(2, "painel: listen tcp: sem portas"));
}

TEST(Bandeja, DiagnosticoDoServicoOuDosLeitoresLocais) {
    Cenario c;
    agente::Bandeja b(c.icone, c.servico(), c.acoes());
    c.doServico = std::vector<Verificacao>{agente::falhou("A", "a", "faça a"), agente::passou("B", "b")};
    auto comServico = b.diagnostico();
    ASSERT_TRUE(comServico);
    // One entry for the service itself, placed first, followed by the two checks the service
    // returned in their own order.
    ASSERT_EQ(comServico->size(), 3u);
    EXPECT_EQ((*comServico)[0].Nome, "Serviço do conector");
    EXPECT_TRUE((*comServico)[0].OK);
    EXPECT_FALSE((*comServico)[0].Aviso);
    EXPECT_EQ((*comServico)[0].Detalhe, "em execução");
    EXPECT_EQ((*comServico)[0].Solucao, "");
    EXPECT_EQ((*comServico)[1].Nome, "A");
    EXPECT_EQ((*comServico)[2].Nome, "B");

    // With the service failing, the first entry carries its error text and the rest come from
    // verificarLeitores, run locally. The total is again 1 + 2, but the details are now "usb" and
    // "wbf".
    c.doServico = nucleo::falha(nucleo::Erro("pipe ausente"));
    auto semServico = b.diagnostico();
    ASSERT_TRUE(semServico);
    ASSERT_EQ(semServico->size(), 3u);
    EXPECT_EQ((*semServico)[0].Nome, "Serviço do conector");
    EXPECT_FALSE((*semServico)[0].OK);
    EXPECT_EQ((*semServico)[0].Detalhe, "o serviço não respondeu (pipe ausente)");
    EXPECT_EQ((*semServico)[0].Solucao, "reinicie o computador; se continuar, reinstale o Vestrio");
    EXPECT_EQ((*semServico)[1].Detalhe, "usb");
    EXPECT_EQ((*semServico)[2].Detalhe, "wbf");
}

TEST(Bandeja, PainelRecebeOsProvedoresDaBandeja) {
    Cenario c;
    c.estados = {{.Situacao = SituacaoPosto::online, .Codigo = "c"}};
    c.doServico = nucleo::falha(nucleo::Erro("sem resposta"));
    // Keeps the interface handed to the panel so that its functions can be called after
    // servirPainel has returned. They are used while the tray and scenario are still alive.
    std::optional<agente::InterfaceWeb> recebido;
    auto acoes = c.acoes();
    acoes.servirPainel = [&](agente::InterfaceWeb web) -> nucleo::Resultado<agente::PainelServido> {
        recebido = std::move(web);
        return agente::PainelServido{"http://127.0.0.1:9/s/", nullptr};
    };
    agente::Bandeja b(c.icone, c.servico(), acoes);
    b.abrirPainel();
    ASSERT_TRUE(recebido);
    EXPECT_EQ(recebido->estado().Codigo, "c");
    // The composed sentence, rather than the bare "sem resposta", shows that the panel gets the
    // tray's own diagnosis with its local fallback, not the service's raw result.
    EXPECT_EQ(recebido->diagnostico()->at(0).Detalhe, "o serviço não respondeu (sem resposta)");
    EXPECT_EQ(recebido->testarLeitura()->Detalhe, "ok");
}

}  // namespace
