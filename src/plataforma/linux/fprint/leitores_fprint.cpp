// libfprint's devices, driven directly, in the readers' process. Readers are the devices that capture images,
// numbered from 1 in the order libfprint lists all its devices; a capture opens them all, hands back the
// image of the first one touched and closes them again.
//
// Every libfprint call runs on one thread of its own, which iterates GLib's global main context (a
// private context pushed there makes libfprint's calls hang); cancellations are posted to it too, since a
// device reacts to a cancellation in the thread that cancels and its sources may only be touched from the
// thread that runs its main context. The thread belongs to a static object and is joined when the process
// ends.
#include "plataforma/linux/fprint/leitores_fprint.hpp"

#include <fprint.h>

#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/filho_leitores/textos.hpp"

namespace plataforma {
namespace {

class LinhaFprint {
  public:
    static LinhaFprint& unica() {
        static LinhaFprint l;
        return l;
    }

    // Stops iterating once the work posted before has run, and waits for the thread. A capture still
    // waiting for a finger on another thread stays unanswered: the process is ending.
    ~LinhaFprint() {
        postar([this] { parar_ = true; });
        linha_.join();
    }
    LinhaFprint(const LinhaFprint&) = delete;
    LinhaFprint& operator=(const LinhaFprint&) = delete;

    // Runs `f` on the libfprint thread. Always through a source of the context that thread iterates:
    // g_main_context_invoke would run `f` on the calling thread whenever it catches the context free
    // between two iterations.
    void postar(std::function<void()> f) {
        GSource* fonte = g_idle_source_new();
        g_source_set_priority(fonte, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            fonte,
            [](gpointer d) -> gboolean {
                (*static_cast<std::function<void()>*>(d))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(f)),
            [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
        g_source_attach(fonte, nullptr);  // wakes the thread up
        g_source_unref(fonte);
    }

    // Runs `f` on the libfprint thread and waits for its result.
    template <class F>
    auto executar(F f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> tarefa(std::move(f));
        auto futuro = tarefa.get_future();
        postar([&tarefa] { tarefa(); });
        return futuro.get();
    }

    FpContext* contexto() const { return contexto_; }

  private:
    LinhaFprint()
        : linha_([this] {
              while (!parar_)
                  g_main_context_iteration(nullptr, TRUE);
          }) {
        contexto_ = executar([] { return fp_context_new(); });
    }

    bool parar_ = false;  // read and written on the libfprint thread only
    std::thread linha_;
    FpContext* contexto_ = nullptr;  // kept for the life of the process, like a loaded library
};

// What a libfprint failure is, and what the user can do about it.
FalhaLeitor falhaDoFprint(const GError* erro, const char* origem) {
    auto falha = [&](TipoFalha tipo, std::string dica) {
        return FalhaLeitor{tipo, std::move(dica), origem, static_cast<std::uint32_t>(erro->code)};
    };
    if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return falha(TipoFalha::cancelada, "tente de novo");
    if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return falha(
            TipoFalha::acessoNegado,
            "rode o conector como root (sudo) ou dê acesso ao leitor com uma regra do udev para ele; "
            "depois desplugue e plugue o leitor");
    if (erro->domain == FP_DEVICE_RETRY)
        return falha(TipoFalha::capturaRuim,
                     "limpe o leitor e encoste o dedo de novo, parado e sem arrastar");
    if (erro->domain == FP_DEVICE_ERROR) {
        switch (erro->code) {
            case FP_DEVICE_ERROR_REMOVED:
                return falha(TipoFalha::cancelada,
                             "o leitor foi desplugado durante a leitura: plugue-o de novo e tente outra vez");
            case FP_DEVICE_ERROR_BUSY:
            case FP_DEVICE_ERROR_ALREADY_OPEN:
                return falha(
                    TipoFalha::ocupado,
                    "o leitor está aberto por outro programa (o fprintd, que faz o login por digital "
                    "do sistema, ou outro conector): pare-o (sudo systemctl stop fprintd) ou "
                    "desplugue e plugue o leitor");
            // libfprint refuses a reader it reckons too hot (it counts the time captures wait for a
            // finger) until it has cooled for some minutes; replugged, it is free again at once.
            case FP_DEVICE_ERROR_TOO_HOT:
                return falha(TipoFalha::ocupado,
                             "o libfprint pôs o leitor em descanso por ter esperado muito tempo por um dedo: "
                             "espere alguns minutos ou desplugue e plugue o leitor");
            case FP_DEVICE_ERROR_NOT_SUPPORTED:
                return falha(TipoFalha::imagemRecusada,
                             "o driver deste leitor no libfprint não entrega a imagem do dedo: use um leitor "
                             "que o libfprint lê como imagem");
            default:
                break;
        }
    }
    return falha(
        TipoFalha::outra,
        "desplugue e plugue o leitor direto numa porta USB do PC (sem hub); se continuar, atualize o "
        "libfprint (sudo apt install --only-upgrade libfprint-2-2) e reinicie o PC");
}

// "<oQue> (libfprint: <its message>): <hint>".
nucleo::Erro erroFprint(const std::string& oQue, const GError* erro, const char* origem) {
    FalhaLeitor f = falhaDoFprint(erro, origem);
    std::string msg = nucleo::formatar("%s (libfprint: %s)", oQue, erro->message);
    if (!f.Dica.empty()) msg += ": " + f.Dica;
    return nucleo::Erro::comCarga(std::move(msg), std::move(f));
}

// A capture's failure: cancelled (by the caller's context, or for the other readers once one answered),
// a bad image, or the device's error.
nucleo::Erro erroDaLeitura(const GError* erro) {
    if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return nucleo::Erro::comCarga("a leitura foi cancelada antes de um dedo ser lido: tente de novo",
                                      falhaDoFprint(erro, "fp_device_capture"));
    return erroFprint(erro->domain == FP_DEVICE_RETRY ? "captura ruim" : "a leitura falhou", erro,
                      "fp_device_capture");
}

nucleo::Erro semLeitor() {
    const std::string dica =
        "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e confira o item \"Leitor USB "
        "e driver\" do diagnóstico";
    return nucleo::Erro::comCarga("nenhum leitor de digital conectado que o libfprint reconheça: " + dica,
                                  FalhaLeitor{TipoFalha::semLeitor, dica, "fp_context_get_devices", 0});
}

std::string texto(const char* s) {
    return s != nullptr ? s : "";
}

struct Dispositivo {
    FpDevice* dispositivo;
    std::uint32_t id;
};

// Every device libfprint drives, numbered from 1. On the libfprint thread.
std::vector<Dispositivo> todosOsDispositivos() {
    FpContext* ctx = LinhaFprint::unica().contexto();
    fp_context_enumerate(ctx);
    GPtrArray* todos = fp_context_get_devices(ctx);
    std::vector<Dispositivo> d;
    for (guint i = 0; todos != nullptr && i < todos->len; ++i)
        d.push_back({FP_DEVICE(g_ptr_array_index(todos, i)), i + 1});
    return d;
}

bool capturaImagem(const Dispositivo& d) {
    return fp_device_has_feature(d.dispositivo, FP_DEVICE_FEATURE_CAPTURE);
}

// The readers: the devices that capture images. On the libfprint thread.
std::vector<Dispositivo> dispositivosDeCaptura() {
    std::vector<Dispositivo> d;
    for (const Dispositivo& x : todosOsDispositivos())
        if (capturaImagem(x)) d.push_back(x);
    return d;
}

void fecharDispositivos(const std::vector<Dispositivo>& ds) {
    for (const Dispositivo& d : ds)
        fp_device_close_sync(d.dispositivo, nullptr, nullptr);
}

// Opens every reader, or none: on the first failure those already open are closed again. Not cancelled:
// a device asked to open with a cancelled cancellable may never answer.
nucleo::Resultado<std::vector<Dispositivo>> abrirLeitores() {
    std::vector<Dispositivo> abertos;
    for (const Dispositivo& d : dispositivosDeCaptura()) {
        GError* erro = nullptr;
        if (!fp_device_open_sync(d.dispositivo, nullptr, &erro)) {
            nucleo::Erro e = erroFprint("a abertura do leitor falhou", erro, "fp_device_open");
            g_error_free(erro);
            fecharDispositivos(abertos);
            return nucleo::falha(std::move(e));
        }
        abertos.push_back(d);
    }
    if (abertos.empty()) return nucleo::falha(semLeitor());
    return abertos;
}

// One capture on every open reader; the first device to answer decides the result and the others are
// cancelled. Lives on the caller's stack until `fim` is fulfilled; touched on the libfprint thread only.
struct EstadoCaptura {
    GCancellable* cancelar = nullptr;
    int pendentes = 0;
    bool respondido = false;
    std::uint32_t leitor = 0;
    FpImage* imagem = nullptr;
    GError* erro = nullptr;
    std::promise<void> fim;
};

struct PedidoCaptura {
    EstadoCaptura* estado;
    std::uint32_t leitor;
};

void capturaTerminou(GObject* origem, GAsyncResult* resultado, gpointer dados) {
    auto* pedido = static_cast<PedidoCaptura*>(dados);
    EstadoCaptura& e = *pedido->estado;
    GError* erro = nullptr;
    FpImage* img = fp_device_capture_finish(FP_DEVICE(origem), resultado, &erro);
    if (!e.respondido) {
        e.respondido = true;
        e.leitor = pedido->leitor;
        e.imagem = img;
        e.erro = erro;
        g_cancellable_cancel(e.cancelar);
    } else {
        if (img != nullptr) g_object_unref(img);
        if (erro != nullptr) g_error_free(erro);
    }
    delete pedido;
    if (--e.pendentes == 0) e.fim.set_value();
}

// libfprint gives pixels per millimetre, zero when the driver does not say; a whole number of dots per
// inch, as the readers are specified.
double dpiDaImagem(FpImage* img) {
    const double ppmm = fp_image_get_ppmm(img);
    if (!(ppmm > 0)) return 500;
    return static_cast<double>(std::lround(ppmm * 25.4));
}

// A reference of ours to a GCancellable, dropped on every way out.
class Cancelavel {
  public:
    Cancelavel() : c_(g_cancellable_new()) {}
    ~Cancelavel() { g_object_unref(c_); }
    Cancelavel(const Cancelavel&) = delete;
    Cancelavel& operator=(const Cancelavel&) = delete;
    GCancellable* get() const { return c_; }

  private:
    GCancellable* c_;
};

class LeitoresFprint : public Leitores {
  public:
    nucleo::Resultado<std::vector<Leitor>> listar() const override {
        return LinhaFprint::unica().executar([] {
            std::vector<Leitor> r;
            for (const Dispositivo& d : dispositivosDeCaptura())
                r.push_back(Leitor{d.id, "libfprint", texto(fp_device_get_driver(d.dispositivo)),
                                   texto(fp_device_get_name(d.dispositivo)),
                                   texto(fp_device_get_device_id(d.dispositivo)), ""});
            return nucleo::Resultado<std::vector<Leitor>>(std::move(r));
        });
    }

    // Focus is the Windows framework's arbitration between interactive users; libfprint has none.
    nucleo::Resultado<Amostra> capturar(const nucleo::Contexto& ctx, Foco) const override {
        LinhaFprint& linha = LinhaFprint::unica();
        const Cancelavel cancelavel;
        GCancellable* cancelar = cancelavel.get();
        // A cancellation reaches the libfprint thread after the work posted before it: one that comes
        // before the captures start is seen there, and the captures are not started.
        nucleo::Inscricao vigia = ctx.aoCancelar([&linha, cancelar] {
            g_object_ref(cancelar);
            linha.postar([cancelar] {
                g_cancellable_cancel(cancelar);
                g_object_unref(cancelar);
            });
        });

        auto abertos = linha.executar([] { return abrirLeitores(); });
        if (!abertos) return nucleo::falha(abertos.error());
        const std::vector<Dispositivo>& ds = *abertos;

        EstadoCaptura e;
        e.cancelar = cancelar;
        auto fim = e.fim.get_future();
        linha.postar([&e, &ds] {
            if (g_cancellable_is_cancelled(e.cancelar)) {
                e.erro = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
                e.fim.set_value();
                return;
            }
            e.pendentes = static_cast<int>(ds.size());
            for (const Dispositivo& d : ds)
                fp_device_capture(d.dispositivo, TRUE, e.cancelar, capturaTerminou,
                                  new PedidoCaptura{&e, d.id});
        });
        fim.wait();
        linha.executar([&ds] { fecharDispositivos(ds); });

        if (e.erro != nullptr) {
            nucleo::Erro erro = erroDaLeitura(e.erro);
            g_error_free(e.erro);
            return nucleo::falha(std::move(erro));
        }
        gsize n = 0;
        const guchar* dados = fp_image_get_data(e.imagem, &n);
        Amostra a{ImagemCinza{static_cast<int>(fp_image_get_width(e.imagem)),
                              static_cast<int>(fp_image_get_height(e.imagem)),
                              std::vector<std::uint8_t>(dados, dados + n)},
                  dpiDaImagem(e.imagem),
                  e.leitor,
                  {}};
        g_object_unref(e.imagem);
        return a;
    }

    nucleo::Resultado<AcessoImagemPura> acessoImagemPura() const override {
        return LinhaFprint::unica().executar([]() -> nucleo::Resultado<AcessoImagemPura> {
            AcessoImagemPura acesso;
            std::string abertos;
            for (const Dispositivo& d : todosOsDispositivos()) {
                ++acesso.Leitores;
                const std::string nome =
                    nucleo::formatar("#%d %s", d.id, texto(fp_device_get_driver(d.dispositivo)));
                if (!capturaImagem(d)) {
                    acesso.Recusas.push_back(RecusaDeImagem{
                        nucleo::formatar("o leitor %s (%s) não entrega imagem pelo libfprint: o driver só "
                                         "compara digitais dentro do próprio leitor",
                                         nome, texto(fp_device_get_name(d.dispositivo))),
                        "use um leitor que o libfprint lê como imagem", true});
                    continue;
                }
                // One the station has open for a capture already delivers images.
                if (!fp_device_is_open(d.dispositivo)) {
                    GError* erro = nullptr;
                    if (!fp_device_open_sync(d.dispositivo, nullptr, &erro)) {
                        nucleo::Erro e = erroFprint(nucleo::formatar("a abertura do leitor %s falhou", nome),
                                                    erro, "fp_device_open");
                        g_error_free(erro);
                        return nucleo::falha(std::move(e));
                    }
                    fp_device_close_sync(d.dispositivo, nullptr, nullptr);
                }
                abertos += (abertos.empty() ? "" : ", ") + nome;
            }
            // Without a reader nothing says whether the image would come: the user is told to plug one.
            if (acesso.Leitores == 0) return nucleo::falha(semLeitor());
            acesso.Detalhe = abertos.empty() ? "nenhum leitor que o libfprint abra para captura de imagem"
                                             : "o libfprint abre para captura de imagem o leitor " + abertos;
            return acesso;
        });
    }

    const TextosLeitores& textos() const override { return filho::textosDoLibfprint(); }

    // The process ends instead: the station lets go of it whole.
    void recomecar() const override {}
};

}  // namespace

const Leitores& leitoresFprint() {
    static const LeitoresFprint leitores;
    return leitores;
}

}  // namespace plataforma
