#include "nucleo/contexto.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace nucleo {

const Erro& errCancelado() {
    static const Erro e("context canceled");
    return e;
}

const Erro& errPrazoExcedido() {
    static const Erro e("context deadline exceeded");
    return e;
}

struct detalhe::EstadoContexto {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Erro> erro;
    std::optional<Contexto::Relogio::time_point> prazo;
    std::map<std::uint64_t, std::function<void()>> chamadas;
    std::uint64_t proximaId = 1;
    std::uint64_t emExecucao = 0;
    std::thread::id executora;
    Inscricao noPai;

    void cancelar(const Erro& motivo) {
        std::unique_lock<std::mutex> g(m);
        if (erro) return;
        erro = motivo;
        cv.notify_all();
        while (!chamadas.empty()) {
            auto no = chamadas.extract(chamadas.begin());
            emExecucao = no.key();
            executora = std::this_thread::get_id();
            g.unlock();
            no.mapped()();
            g.lock();
            emExecucao = 0;
            cv.notify_all();
        }
    }
};

namespace {

// One thread for every deadline of the process: cancels each context when its time comes.
class Temporizador {
  public:
    static Temporizador& unico() {
        static Temporizador t;
        return t;
    }

    void agendar(Contexto::Relogio::time_point quando, std::weak_ptr<detalhe::EstadoContexto> alvo) {
        std::lock_guard<std::mutex> g(m_);
        // The thread sleeps until the earliest deadline: only an earlier one needs to wake it.
        const bool maisCedo = fila_.empty() || quando < fila_.begin()->first;
        fila_.emplace(quando, std::move(alvo));
        if (!linha_.joinable()) linha_ = std::thread([this] { rodar(); });
        if (maisCedo) cv_.notify_one();
    }

    ~Temporizador() {
        {
            std::lock_guard<std::mutex> g(m_);
            parar_ = true;
        }
        cv_.notify_one();
        if (linha_.joinable()) linha_.join();
    }

  private:
    void rodar() {
        std::unique_lock<std::mutex> g(m_);
        while (!parar_) {
            if (fila_.empty()) {
                cv_.wait(g);
                continue;
            }
            const auto primeiro = fila_.begin()->first;
            if (Contexto::Relogio::now() < primeiro) {
                cv_.wait_until(g, primeiro);
                continue;
            }
            auto alvo = fila_.begin()->second.lock();
            fila_.erase(fila_.begin());
            if (!alvo) continue;
            g.unlock();
            alvo->cancelar(errPrazoExcedido());
            g.lock();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::multimap<Contexto::Relogio::time_point, std::weak_ptr<detalhe::EstadoContexto>> fila_;
    std::thread linha_;
    bool parar_ = false;
};

}  // namespace

Cancelador& Cancelador::operator=(Cancelador&& outro) noexcept {
    if (this != &outro) {
        (*this)();
        estado_ = std::move(outro.estado_);
    }
    return *this;
}

Cancelador::~Cancelador() {
    (*this)();
}

void Cancelador::operator()() const {
    if (estado_) estado_->cancelar(errCancelado());
}

Inscricao& Inscricao::operator=(Inscricao&& outra) noexcept {
    if (this != &outra) {
        desfazer();
        estado_ = std::move(outra.estado_);
        id_ = outra.id_;
    }
    return *this;
}

Inscricao::~Inscricao() {
    desfazer();
}

void Inscricao::desfazer() {
    auto e = estado_.lock();
    if (!e) return;
    std::unique_lock<std::mutex> g(e->m);
    e->chamadas.erase(id_);
    // A callback already running on another thread finishes before its owner may go away.
    e->cv.wait(g, [&] { return e->emExecucao != id_ || e->executora == std::this_thread::get_id(); });
    estado_.reset();
}

Contexto Contexto::fundo() {
    static const auto raiz = std::make_shared<detalhe::EstadoContexto>();
    return Contexto(raiz);
}

std::pair<Contexto, Cancelador> Contexto::filho(const Contexto& pai,
                                                std::optional<Relogio::time_point> prazo) {
    auto estado = std::make_shared<detalhe::EstadoContexto>();
    const auto prazoPai = pai.prazo();
    estado->prazo = prazoPai && (!prazo || *prazoPai < *prazo) ? prazoPai : prazo;
    std::weak_ptr<detalhe::EstadoContexto> fraco = estado;
    std::weak_ptr<detalhe::EstadoContexto> paiFraco = pai.estado_;
    estado->noPai = pai.aoCancelar([fraco, paiFraco] {
        auto e = fraco.lock();
        auto p = paiFraco.lock();
        if (!e || !p) return;
        std::optional<Erro> motivo;
        {
            std::lock_guard<std::mutex> g(p->m);
            motivo = p->erro;
        }
        if (motivo) e->cancelar(*motivo);
    });
    if (prazo && estado->prazo == prazo) Temporizador::unico().agendar(*prazo, estado);
    return {Contexto(estado), Cancelador(estado)};
}

std::pair<Contexto, Cancelador> Contexto::comCancelamento(const Contexto& pai) {
    return filho(pai, std::nullopt);
}

std::pair<Contexto, Cancelador> Contexto::comPrazo(const Contexto& pai, Duracao limite) {
    return filho(pai, Relogio::now() + limite);
}

bool Contexto::cancelado() const {
    std::lock_guard<std::mutex> g(estado_->m);
    return estado_->erro.has_value();
}

std::optional<Erro> Contexto::erro() const {
    std::lock_guard<std::mutex> g(estado_->m);
    return estado_->erro;
}

std::optional<Contexto::Relogio::time_point> Contexto::prazo() const {
    std::lock_guard<std::mutex> g(estado_->m);
    return estado_->prazo;
}

bool Contexto::esperar(Duracao d) const {
    std::unique_lock<std::mutex> g(estado_->m);
    return !estado_->cv.wait_for(g, d, [&] { return estado_->erro.has_value(); });
}

void Contexto::esperarCancelamento() const {
    std::unique_lock<std::mutex> g(estado_->m);
    estado_->cv.wait(g, [&] { return estado_->erro.has_value(); });
}

Inscricao Contexto::aoCancelar(std::function<void()> f) const {
    std::unique_lock<std::mutex> g(estado_->m);
    if (estado_->erro) {
        g.unlock();
        f();
        return {};
    }
    const std::uint64_t id = estado_->proximaId++;
    estado_->chamadas.emplace(id, std::move(f));
    return Inscricao(estado_, id);
}

}  // namespace nucleo
