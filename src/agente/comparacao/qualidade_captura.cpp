#include "agente/comparacao/qualidade_captura.hpp"

#include "agente/comparacao/modelo_png.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "nucleo/log.hpp"

namespace agente {

nucleo::Resultado<motor::Qualidade> avaliarCapturaPeloMotor(const PNGCapturado& captura) {
    auto avaliada = avaliarPNG(captura.PNG, captura.DPI);
    if (!avaliada) return nucleo::falha(avaliada.error());
    return avaliada->qualidade;
}

QualidadeCapturas::QualidadeCapturas(AvaliadorCaptura avaliar, NomeadorLeitor nomear)
    : avaliar_(std::move(avaliar)), nomear_(std::move(nomear)), trabalhador_([this] { trabalhar(); }) {}

QualidadeCapturas::~QualidadeCapturas() {
    encerrar();
}

void QualidadeCapturas::encerrar() {
    {
        std::lock_guard<std::mutex> g(mu_);
        parar_ = true;
        proximo_.reset();
    }
    mudou_.notify_one();
    std::lock_guard<std::mutex> g(juntar_);
    if (trabalhador_.joinable()) trabalhador_.join();
}

void QualidadeCapturas::avaliar(std::shared_ptr<Painel> painel, std::string pedido, PNGCapturado captura) {
    {
        std::lock_guard<std::mutex> g(mu_);
        if (parar_) return;
        proximo_ = Trabalho{std::move(painel), std::move(pedido), std::move(captura)};
    }
    mudou_.notify_one();
}

nucleo::Resultado<motor::Qualidade> QualidadeCapturas::medir(const PNGCapturado& captura) const {
    return avaliar_(captura);
}

std::string QualidadeCapturas::nomeDoLeitor(std::uint32_t leitor) const {
    return nomear_ ? nomear_(leitor) : std::string();
}

void QualidadeCapturas::registrar(Painel& painel, const std::string& pedido,
                                  const motor::Qualidade& q) const {
    // The state first: whoever reads the log line finds the grade in the state too.
    painel.QualidadeMedida(q.Nota, q.Minucias, motor::palavraQualidade(q.Nota));
    nucleo::logar("pedido %s: %s", pedido, textoQualidade(q));
}

void QualidadeCapturas::trabalhar() {
    for (;;) {
        Trabalho t;
        {
            std::unique_lock<std::mutex> g(mu_);
            mudou_.wait(g, [this] { return parar_ || proximo_; });
            if (parar_) return;
            t = std::move(*proximo_);
            proximo_.reset();
        }
        const std::string leitor = nomeDoLeitor(t.captura.Leitor);
        if (!leitor.empty()) t.painel->UsandoLeitor(leitor);
        const auto q = medir(t.captura);
        if (!q) {
            nucleo::logar("pedido %s: qualidade não medida: %v", t.pedido, q.error());
            continue;
        }
        registrar(*t.painel, t.pedido, *q);
    }
}

}  // namespace agente
