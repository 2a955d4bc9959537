// The browser panel served on loopback with scripted providers, for the browser test (painel.js). Prints
// the panel's address, then reads one command a line and answers "ok":
//   estado <name>        the state the panel reports from now on (names in the table below)
//   leitura_ha <s>       an online state whose last reading was <s> seconds ago (negative: ahead of the
//                        clock), graded, with its reader and server
//   diagnostico_vinculo  the diagnostics are the pairing check of the current state from now on
//   diagnostico_falha    the diagnostics provider fails from now on
//   leitura_falha        the test-read provider fails from now on
//   pacote_falha         the support bundle's provider fails from now on
//   parar                stops serving, as when the tray that served the page is closed
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "agente/bandeja/servir_interface.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "nucleo/zip.hpp"

namespace {

const std::string marcacao = "<img src=x onerror=\"window.invadido=1\">";

agente::Estado estadoRoteirizado(const std::string& nome) {
    static const std::map<std::string, agente::Estado> estados{
        {"online", {.Situacao = agente::SituacaoPosto::online, .Leituras = 1, .Versao = "v"}},
        {"online_sem_leituras",
         {.Situacao = agente::SituacaoPosto::online, .Detalhe = "ignorado", .Versao = "v"}},
        {"online_leitura_falhou",
         {.Situacao = agente::SituacaoPosto::online, .Leituras = 3, .UltimoErroLeitura = "sem dedo"}},
        {"conectando", {.Situacao = agente::SituacaoPosto::conectando, .Detalhe = "abrindo conexão"}},
        {"desconhecida", {.SituacaoDesconhecida = "situacao_nova"}},
        {"aguardando", {.Situacao = agente::SituacaoPosto::aguardandoVinculo, .Codigo = "123456"}},
        {"aguardando_curto", {.Situacao = agente::SituacaoPosto::aguardandoVinculo, .Codigo = "1234"}},
        {"aguardando_sem_codigo", {.Situacao = agente::SituacaoPosto::aguardandoVinculo}},
        {"erro", {.Situacao = agente::SituacaoPosto::erro, .Detalhe = "falhou: " + marcacao}},
        {"servico_parado",
         {.Situacao = agente::SituacaoPosto::servicoParado, .Detalhe = "serviço fora do ar"}},
    };
    const auto e = estados.find(nome);
    return e == estados.end() ? agente::Estado{.SituacaoDesconhecida = "nome de estado desconhecido: " + nome}
                              : e->second;
}

agente::Estado leituraHa(const std::string& segundos) {
    agente::Estado e{
        .Situacao = agente::SituacaoPosto::online,
        .Servidor = "wss://servidor.exemplo/biometria/agente",
        .Leituras = 2,
        .UltimaLeitura = std::chrono::system_clock::now() - std::chrono::seconds(std::stoll(segundos)),
        .Versao = "v"};
    e.Leitor = "Futronic FS88, série 12";
    e.Qualidade = 78;
    e.Minucias = 41;
    e.Classificacao = "regular";
    return e;
}

struct Roteiro {
    std::mutex mu;
    agente::Estado estado{.Situacao = agente::SituacaoPosto::iniciando};
    bool diagnosticoVinculo = false;
    bool diagnosticoFalha = false;
    bool leituraFalha = false;
    bool pacoteFalha = false;
};

}  // namespace

int main() {
    Roteiro roteiro;
    agente::InterfaceWeb web;
    web.estado = [&] {
        std::lock_guard<std::mutex> g(roteiro.mu);
        return roteiro.estado;
    };
    web.diagnostico = [&]() -> nucleo::Resultado<std::vector<agente::Verificacao>> {
        std::lock_guard<std::mutex> g(roteiro.mu);
        if (roteiro.diagnosticoFalha) return nucleo::falha(nucleo::Erro("serviço não respondeu"));
        if (roteiro.diagnosticoVinculo)
            return std::vector<agente::Verificacao>{agente::verificarVinculo(roteiro.estado)};
        return std::vector<agente::Verificacao>{
            agente::passou("Serviço do conector " + marcacao, "em execução"),
            agente::Verificacao{"Leitor USB", true, true, "leitor sem driver WBF", "instale o driver"},
            agente::falhou("Imagem pura", "acesso negado", "rode como administrador"),
        };
    };
    web.testarLeitura = [&]() -> nucleo::Resultado<agente::Verificacao> {
        std::lock_guard<std::mutex> g(roteiro.mu);
        if (roteiro.leituraFalha) return nucleo::falha(nucleo::Erro("leitor ocupado " + marcacao));
        return agente::passou("Leitura de teste", "41 minúcias");
    };

    web.pacoteSuporte = [&]() -> nucleo::Resultado<std::string> {
        std::lock_guard<std::mutex> g(roteiro.mu);
        if (roteiro.pacoteFalha) return nucleo::falha(nucleo::Erro("serviço não respondeu " + marcacao));
        return nucleo::montarZip({{"diagnostico.txt", "Tudo certo\n"}}, nucleo::HoraCivil{.ano = 2026});
    };

    auto painel = agente::servirInterface(std::move(web));
    if (!painel) {
        std::cerr << "painel: " << painel.error().mensagem() << '\n';
        return 1;
    }
    std::cout << painel->endereco << std::endl;

    std::string linha;
    while (std::getline(std::cin, linha)) {
        {
            std::lock_guard<std::mutex> g(roteiro.mu);
            if (linha.starts_with("estado ")) roteiro.estado = estadoRoteirizado(linha.substr(7));
            if (linha.starts_with("leitura_ha ")) roteiro.estado = leituraHa(linha.substr(11));
            if (linha == "diagnostico_vinculo") roteiro.diagnosticoVinculo = true;
            if (linha == "diagnostico_falha") roteiro.diagnosticoFalha = true;
            if (linha == "leitura_falha") roteiro.leituraFalha = true;
            if (linha == "pacote_falha") roteiro.pacoteFalha = true;
        }
        if (linha == "parar") painel->servidor.reset();
        std::cout << "ok" << std::endl;
    }
    return 0;
}
