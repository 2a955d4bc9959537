// Grading of the captures the station answered, on a worker of its own so that no reply ever waits for
// it: each capture's grade and minutiae go to the log and to the panel once they are known, and so does
// the identity of the reader that took it (which a listing of the readers tells).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "agente/captura/captura.hpp"
#include "agente/ligacao/painel.hpp"
#include "motor/qualidade.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// The grade of a captured image (by default the engine's, through one extraction of the PNG).
using AvaliadorCaptura = std::function<nucleo::Resultado<motor::Qualidade>(const PNGCapturado&)>;

nucleo::Resultado<motor::Qualidade> avaliarCapturaPeloMotor(const PNGCapturado& captura);

// The identity of the reader with a system ID (see leitores_numerados.hpp); empty when unknown.
using NomeadorLeitor = std::function<std::string(std::uint32_t)>;

class QualidadeCapturas {
  public:
    // Without `nomear`, the panel's reader stays as the station set it.
    explicit QualidadeCapturas(AvaliadorCaptura avaliar = avaliarCapturaPeloMotor,
                               NomeadorLeitor nomear = {});
    // encerrar().
    ~QualidadeCapturas();
    QualidadeCapturas(const QualidadeCapturas&) = delete;
    QualidadeCapturas& operator=(const QualidadeCapturas&) = delete;

    // Hands the capture of request `pedido` to the worker and returns at once; a capture still waiting
    // for the worker is replaced (the panel shows the last capture's grade anyway).
    void avaliar(std::shared_ptr<Painel> painel, std::string pedido, PNGCapturado captura);
    // The same grading on the caller's thread, for a capture that must reach a grade before its reply.
    nucleo::Resultado<motor::Qualidade> medir(const PNGCapturado& captura) const;
    // The identity of the reader with this system ID; empty when unknown or without `nomear`.
    std::string nomeDoLeitor(std::uint32_t leitor) const;
    // Writes a grade measured with `medir` as the worker writes its own: to the panel, then the log line.
    void registrar(Painel& painel, const std::string& pedido, const motor::Qualidade& qualidade) const;
    // Lets the capture being graded finish and ends the worker; one still waiting is dropped, and captures
    // handed over afterwards are not graded. Any thread may call it, more than once.
    void encerrar();

  private:
    struct Trabalho {
        std::shared_ptr<Painel> painel;
        std::string pedido;
        PNGCapturado captura;
    };
    void trabalhar();

    AvaliadorCaptura avaliar_;
    NomeadorLeitor nomear_;
    std::mutex mu_;
    std::condition_variable mudou_;
    std::optional<Trabalho> proximo_;
    bool parar_ = false;
    std::mutex juntar_;        // one thread at a time waits for the worker
    std::thread trabalhador_;  // last: started once everything it uses is in place
};

// Ends the grading when the scope that started it ends, although runs that outlive the scope still hold the
// grader: nothing is graded while the process goes away.
struct EncerrarQualidade {
    std::shared_ptr<QualidadeCapturas> qualidade;
    ~EncerrarQualidade() { qualidade->encerrar(); }
};

}  // namespace agente
