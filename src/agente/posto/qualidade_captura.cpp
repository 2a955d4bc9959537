/*
 * Grades captures on a background thread, so that handing one over does not wait for the grading.
 * The caller and the thread share a single slot under a mutex; a result goes to the log and to the
 * panel that came with the capture.
 */
#include "agente/posto/qualidade_captura.hpp"

#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "nucleo/log.hpp"

namespace agente {

nucleo::Resultado<motor::Qualidade> avaliarCapturaPeloMotor(const PNGCapturado& captura) {
    auto avaliada = avaliarPNG(captura.PNG, captura.DPI);
    if (!avaliada) return nucleo::falha(avaliada.error());
    return avaliada->qualidade;
}

QualidadeCapturas::QualidadeCapturas(AvaliadorCaptura avaliar)
    : avaliar_(std::move(avaliar)), trabalhador_([this] { trabalhar(); }) {}

QualidadeCapturas::~QualidadeCapturas() {
    {
        std::lock_guard<std::mutex> g(mu_);
        parar_ = true;
    }
    mudou_.notify_one();
    trabalhador_.join();
}

void QualidadeCapturas::avaliar(std::shared_ptr<Painel> painel, std::string pedido, PNGCapturado captura) {
    {
        std::lock_guard<std::mutex> g(mu_);
        // Replaces a capture still waiting in the slot, which is then never graded; the one
        // already being graded is unaffected.
        proximo_ = Trabalho{std::move(painel), std::move(pedido), std::move(captura)};
    }
    mudou_.notify_one();
}

void QualidadeCapturas::trabalhar() {
    for (;;) {
        Trabalho t;
        {
            std::unique_lock<std::mutex> g(mu_);
            mudou_.wait(g, [this] { return parar_ || proximo_; });
            // Tested before the slot: a stop drops a waiting capture, and the destructor's join
            // waits only for the grading under way.
            if (parar_) return;
            t = std::move(*proximo_);
            proximo_.reset();
        }
        const auto q = avaliar_(t.captura);
        if (!q) {
            nucleo::logar("pedido %s: qualidade não medida: %v", t.pedido, q.error());
            continue;
        }
        nucleo::logar("pedido %s: %s", t.pedido, textoQualidade(*q));
        t.painel->QualidadeMedida(q->Nota, q->Minucias, motor::palavraQualidade(q->Nota));
    }
}

}  // namespace agente
