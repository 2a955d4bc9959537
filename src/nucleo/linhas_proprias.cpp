#include "nucleo/linhas_proprias.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "nucleo/log.hpp"

namespace nucleo {

struct detalhe::LinhaPropria {
    LinhaPropria(std::string o, const Contexto& pai)
        : oQueFaz(std::move(o)), contexto(Contexto::comCancelamento(pai)) {}

    // Whether the work has returned by `fim`.
    bool terminouAte(Contexto::Relogio::time_point fim) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_until(g, fim, [&] { return terminou; });
    }

    bool terminada() {
        std::lock_guard<std::mutex> g(m);
        return terminou;
    }

    const std::string oQueFaz;
    const std::pair<Contexto, Cancelador> contexto;
    std::mutex m;
    std::condition_variable cv;
    bool terminou = false;
    std::thread linha;
};

namespace {

using detalhe::LinhaPropria;
using Linhas = std::vector<std::unique_ptr<LinhaPropria>>;

// Joins the threads whose work has returned and drops them.
void juntarTerminadas(Linhas& linhas) {
    std::erase_if(linhas, [](const std::unique_ptr<LinhaPropria>& l) {
        if (!l->terminada()) return false;
        l->linha.join();
        return true;
    });
}

// The threads handed over to the process. Never destroyed: the process reaches its static destruction
// only when none of them runs any more.
struct Entregues {
    std::mutex mu;
    Linhas linhas;
};

Entregues& entregues() {
    static auto* const e = new Entregues;
    return *e;
}

void entregarAoProcesso(std::unique_ptr<LinhaPropria> l) {
    Entregues& e = entregues();
    std::lock_guard<std::mutex> g(e.mu);
    juntarTerminadas(e.linhas);
    e.linhas.push_back(std::move(l));
}

}  // namespace

LinhasProprias::LinhasProprias(Duracao prazo) : prazo_(prazo) {}

LinhasProprias::~LinhasProprias() {
    parar();
}

void LinhasProprias::iniciar(std::string oQueFaz, const Contexto& pai,
                             std::move_only_function<void(const Contexto&)> corpo) {
    auto nova = std::make_unique<LinhaPropria>(std::move(oQueFaz), pai);
    LinhaPropria* const l = nova.get();
    nova->linha = std::thread([l, corpo = std::move(corpo)]() mutable {
        {
            // The work, and everything it holds, is gone before the thread says it has ended.
            auto trabalho = std::move(corpo);
            trabalho(l->contexto.first);
        }
        std::lock_guard<std::mutex> g(l->m);
        l->terminou = true;
        l->cv.notify_all();
    });
    std::lock_guard<std::mutex> g(mu_);
    juntarTerminadas(linhas_);
    linhas_.push_back(std::move(nova));
}

bool LinhasProprias::parar() {
    Linhas linhas;
    {
        std::lock_guard<std::mutex> g(mu_);
        linhas.swap(linhas_);
    }
    for (const auto& l : linhas)
        l->contexto.second();
    const auto fim = Contexto::Relogio::now() + prazo_;
    bool todas = true;
    for (auto& l : linhas) {
        if (l->terminouAte(fim)) {
            l->linha.join();
            continue;
        }
        todas = false;
        logar("parada: %s não terminou em %s; a parada segue sem esperar", l->oQueFaz, textoDuracao(prazo_));
        entregarAoProcesso(std::move(l));
    }
    return todas;
}

LinhasProprias& linhasDoProcesso() {
    static auto* const l = new LinhasProprias(std::chrono::seconds(1));
    return *l;
}

std::vector<std::string> linhasAindaRodando() {
    Entregues& e = entregues();
    std::lock_guard<std::mutex> g(e.mu);
    juntarTerminadas(e.linhas);
    std::vector<std::string> nomes;
    for (const auto& l : e.linhas)
        nomes.push_back(l->oQueFaz);
    return nomes;
}

int fimDoProcesso(int codigo) {
    linhasDoProcesso().parar();
    const std::vector<std::string> rodando = linhasAindaRodando();
    if (rodando.empty()) return codigo;
    for (const auto& oQueFaz : rodando)
        logar("fim do processo com %s ainda rodando: saída imediata", oQueFaz);
    std::fflush(nullptr);
    std::_Exit(codigo);
}

}  // namespace nucleo
