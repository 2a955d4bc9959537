// A readers' process that misbehaves on purpose, as drivers do: FILHO_FALSO_MODO says how.
//   normal      one reader, whose serial number is this process's id; a capture gives a 2 × 2 image
//   espera      as normal, but a capture waits until it is cancelled
//   surdo       as normal, but a capture never ends, cancelled or not
//   aborta      listing aborts the process
//   trava       listing never ends
//   lixo        says it is ready, then answers a list of more readers than the limit
//   versao      says it is ready in another version of the conversation
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "plataforma/linux/filho_leitores/canal.hpp"
#include "plataforma/linux/filho_leitores/servidor.hpp"
#include "plataforma/linux/leitores_isolados.hpp"
#include "plataforma/linux/processo_filho.hpp"

namespace {

using plataforma::filho::Quadro;
using plataforma::filho::TipoQuadro;

std::string modo() {
    const char* m = std::getenv("FILHO_FALSO_MODO");
    return m != nullptr ? m : "normal";
}

[[noreturn]] void paraSempre() {
    for (;;)
        ::pause();
}

class LeitoresDoModo : public plataforma::Leitores {
  public:
    nucleo::Resultado<std::vector<plataforma::Leitor>> listar() const override {
        if (modo() == "aborta") std::abort();
        if (modo() == "trava") paraSempre();
        return std::vector<plataforma::Leitor>{
            {1, "teste", "falso", "leitor falso", "", std::to_string(::getpid())}};
    }
    nucleo::Resultado<plataforma::Amostra> capturar(const nucleo::Contexto& ctx,
                                                    plataforma::Foco) const override {
        if (modo() == "surdo") paraSempre();
        if (modo() == "espera") {
            ctx.esperarCancelamento();
            return nucleo::falha(nucleo::Erro::comCarga(
                "a leitura foi cancelada",
                plataforma::FalhaLeitor{plataforma::TipoFalha::cancelada, "tente de novo", "", 0}));
        }
        return plataforma::Amostra{{2, 2, {1, 2, 3, 4}}, 500, 1, {}};
    }
    nucleo::Resultado<plataforma::AcessoImagemPura> acessoImagemPura() const override {
        return plataforma::AcessoImagemPura{"aberto", 1, {}};
    }
    const plataforma::TextosLeitores& textos() const override {
        static const plataforma::TextosLeitores t;
        return t;
    }
    void recomecar() const override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != plataforma::kPapelDosLeitores) return 2;
    plataforma::Descritor socket(plataforma::kDescritorDoCanal);
    if (modo() == "lixo" || modo() == "versao") {
        plataforma::filho::Canal canal(std::move(socket));
        const std::uint32_t versao = modo() == "versao" ? plataforma::filho::kVersaoProtocolo + 1
                                                        : plataforma::filho::kVersaoProtocolo;
        (void)canal.enviar({TipoQuadro::pronto, plataforma::filho::corpoVersao(versao)});
        (void)canal.receber();
        (void)canal.enviar({TipoQuadro::lista, {0xff, 0xff, 0xff, 0x7f}});
        paraSempre();
    }
    return plataforma::filho::servirLeitores(std::move(socket), LeitoresDoModo());
}
