// The biometric framework's table over libfprint. Every libfprint call runs on one thread of its own,
// which iterates GLib's global main context (a private context pushed there makes libfprint's calls
// hang). Units are the libfprint devices that can capture, numbered from 1 in the order libfprint
// lists them; samples come back as WINBIO_BIR records with an ANSI 381 block, as Windows delivers them.
#include "plataforma/winbio.hpp"

#include <fprint.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/linux/fprint.hpp"
#include "plataforma/registro_bir.hpp"

namespace plataforma {
namespace {

// The libfprint thread: it iterates GLib's global main context for the life of the process (like a
// loaded library, it is never torn down: a capture may still be waiting when the process ends). Work is
// posted to that context, so a listing can run while a capture waits for a finger.
class LinhaFprint {
  public:
    static LinhaFprint& unica() {
        static LinhaFprint* l = new LinhaFprint();
        return *l;
    }

    // Runs `f` on the libfprint thread.
    void postar(std::function<void()> f) {
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                (*static_cast<std::function<void()>*>(d))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(f)),
            [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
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
    LinhaFprint() {
        std::thread([] {
            for (;;)
                g_main_context_iteration(nullptr, TRUE);
        }).detach();
        contexto_ = executar([] { return fp_context_new(); });
    }

    FpContext* contexto_ = nullptr;
};

// The framework's code for a libfprint failure, chosen so that its hint says the same thing.
struct Traducao {
    std::uint32_t codigo;
    std::uint32_t motivo;
};

Traducao traduzir(const GError* erro) {
    if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return {wbf::kCancelada, 0};
    if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)) return {wbf::kAcessoNegado, 0};
    if (erro->domain == FP_DEVICE_RETRY) {
        switch (erro->code) {
            case FP_DEVICE_RETRY_TOO_SHORT:
                return {wbf::kCapturaRuim, wbf::kRejeicaoCurto};
            case FP_DEVICE_RETRY_CENTER_FINGER:
                return {wbf::kCapturaRuim, wbf::kRejeicaoDesalinhado};
            default:
                return {wbf::kCapturaRuim, wbf::kRejeicaoQualidade};
        }
    }
    if (erro->domain == FP_DEVICE_ERROR) {
        switch (erro->code) {
            case FP_DEVICE_ERROR_REMOVED:
                return {wbf::kCapturaAbortada, 0};
            case FP_DEVICE_ERROR_BUSY:
            case FP_DEVICE_ERROR_ALREADY_OPEN:
            // libfprint refuses a reader it reckons too hot (it counts the time captures wait for a
            // finger) until it has cooled for some minutes: busy, and free again at once when replugged.
            case FP_DEVICE_ERROR_TOO_HOT:
                return {wbf::kOcupado, 0};
            case FP_DEVICE_ERROR_NOT_SUPPORTED:
                return {wbf::kTipoNaoSuportado, 0};
            default:
                break;
        }
    }
    return {wbf::kFalhaGeral, 0};
}

std::int32_t hr(std::uint32_t codigo) {
    return static_cast<std::int32_t>(codigo);
}

struct Dispositivo {
    FpDevice* dispositivo;
    std::uint32_t unidade;
};

// Devices that can capture, with their unit numbers. On the libfprint thread.
std::vector<Dispositivo> dispositivosDeCaptura() {
    FpContext* ctx = LinhaFprint::unica().contexto();
    fp_context_enumerate(ctx);
    GPtrArray* todos = fp_context_get_devices(ctx);
    std::vector<Dispositivo> d;
    for (guint i = 0; todos != nullptr && i < todos->len; ++i) {
        auto* dev = FP_DEVICE(g_ptr_array_index(todos, i));
        if (fp_device_has_feature(dev, FP_DEVICE_FEATURE_CAPTURE)) d.push_back({dev, i + 1});
    }
    return d;
}

void escreverTexto(std::uint8_t* destino, const char* utf8) {
    if (utf8 == nullptr) return;
    glong n = 0;
    gunichar2* u = g_utf8_to_utf16(utf8, -1, nullptr, &n, nullptr);
    if (u == nullptr) return;
    n = std::min<glong>(n, static_cast<glong>(wbf::kCaracteresTextoUnidade) - 1);
    for (glong i = 0; i < n; ++i) {
        destino[2 * i] = static_cast<std::uint8_t>(u[i]);
        destino[2 * i + 1] = static_cast<std::uint8_t>(u[i] >> 8);
    }
    g_free(u);
}

std::int32_t CHAMADA_WINBIO enumerarUnidades(std::uint32_t, void** unidades, std::size_t* quantidade) {
    auto esquemas = LinhaFprint::unica().executar([] {
        std::vector<std::uint8_t> b;
        for (const Dispositivo& d : dispositivosDeCaptura()) {
            const size_t base = b.size();
            b.resize(base + wbf::kTamanhoUnidade, 0);
            std::uint8_t* u = b.data() + base;
            std::memcpy(u + 0, &d.unidade, 4);                              // UnitID
            u[4] = static_cast<std::uint8_t>(wbf::kPoolSistema);            // PoolType
            u[8] = static_cast<std::uint8_t>(wbf::kTipoDigital);            // BiometricFactor
            escreverTexto(u + 20, fp_device_get_device_id(d.dispositivo));  // DeviceInstance
            escreverTexto(u + 532, fp_device_get_name(d.dispositivo));      // Description
            escreverTexto(u + 1044, "libfprint");                           // Manufacturer
            escreverTexto(u + 1556, fp_device_get_driver(d.dispositivo));   // Model
        }
        return b;
    });
    *quantidade = esquemas.size() / wbf::kTamanhoUnidade;
    *unidades = nullptr;
    if (esquemas.empty()) return 0;
    *unidades = std::malloc(esquemas.size());
    if (*unidades == nullptr) return hr(wbf::kFalhaGeral);
    std::memcpy(*unidades, esquemas.data(), esquemas.size());
    return 0;
}

std::int32_t CHAMADA_WINBIO liberar(void* memoria) {
    std::free(memoria);
    return 0;
}

// Open sessions. A cancel marks its session for good, so a cancel that arrives just before the capture
// starts still ends it.
struct Sessao {
    std::vector<Dispositivo> dispositivos;
    GCancellable* captura = nullptr;  // the running capture's, owned by CaptureSample
    bool cancelada = false;
};

std::mutex muSessoes;
std::map<std::uint32_t, Sessao> sessoes;
std::uint32_t proximaSessao = 1;

void fecharDispositivos(const std::vector<Dispositivo>& ds) {
    for (const Dispositivo& d : ds)
        fp_device_close_sync(d.dispositivo, nullptr, nullptr);
}

std::int32_t CHAMADA_WINBIO abrirSessao(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*,
                                        std::size_t, const void*, std::uint32_t* sessao) {
    auto [codigo, abertos] = LinhaFprint::unica().executar([] {
        std::vector<Dispositivo> ok;
        for (const Dispositivo& d : dispositivosDeCaptura()) {
            GError* erro = nullptr;
            if (!fp_device_open_sync(d.dispositivo, nullptr, &erro)) {
                const std::uint32_t c = traduzir(erro).codigo;
                g_error_free(erro);
                fecharDispositivos(ok);
                return std::pair{c, std::vector<Dispositivo>{}};
            }
            ok.push_back(d);
        }
        // No reader at all reads like one that went away.
        return std::pair{ok.empty() ? wbf::kCapturaAbortada : 0u, ok};
    });
    if (codigo != 0) return hr(codigo);
    std::lock_guard<std::mutex> g(muSessoes);
    *sessao = proximaSessao++;
    sessoes[*sessao].dispositivos = std::move(abertos);
    return 0;
}

std::int32_t CHAMADA_WINBIO fecharSessao(std::uint32_t sessao) {
    std::vector<Dispositivo> ds;
    {
        std::lock_guard<std::mutex> g(muSessoes);
        auto it = sessoes.find(sessao);
        if (it == sessoes.end()) return hr(wbf::kFalhaGeral);
        ds = std::move(it->second.dispositivos);
        sessoes.erase(it);
    }
    LinhaFprint::unica().executar([&ds] { fecharDispositivos(ds); });
    return 0;
}

// Focus decides which session gets the reader among interactive users of the framework; libfprint has
// no such arbitration, so taking and releasing it always succeed.
std::int32_t CHAMADA_WINBIO semFoco() {
    return 0;
}

// One capture on every unit of the session; the first device to answer decides the result and the others
// are cancelled. Lives on the caller's stack until `fim` is fulfilled.
struct EstadoCaptura {
    GCancellable* cancelar = nullptr;
    int pendentes = 0;
    bool respondido = false;
    std::uint32_t unidade = 0;
    FpImage* imagem = nullptr;
    GError* erro = nullptr;
    std::promise<void> fim;
};

struct PedidoCaptura {
    EstadoCaptura* estado;
    std::uint32_t unidade;
};

void capturaTerminou(GObject* origem, GAsyncResult* resultado, gpointer dados) {
    auto* pedido = static_cast<PedidoCaptura*>(dados);
    EstadoCaptura& e = *pedido->estado;
    GError* erro = nullptr;
    FpImage* img = fp_device_capture_finish(FP_DEVICE(origem), resultado, &erro);
    if (!e.respondido) {
        e.respondido = true;
        e.unidade = pedido->unidade;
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

std::uint16_t ppiDaImagem(FpImage* img) {
    const double ppmm = fp_image_get_ppmm(img);
    if (!(ppmm > 0)) return 500;
    return static_cast<std::uint16_t>(std::lround(ppmm * 25.4));
}

std::int32_t CHAMADA_WINBIO capturarAmostra(std::uint32_t sessao, std::uint8_t, std::uint8_t,
                                            std::uint32_t* unidade, void** amostra, std::size_t* tamanho,
                                            std::uint32_t* motivo) {
    *amostra = nullptr;
    *tamanho = 0;
    *motivo = 0;
    GCancellable* cancelar = g_cancellable_new();
    std::vector<Dispositivo> ds;
    {
        std::lock_guard<std::mutex> g(muSessoes);
        auto it = sessoes.find(sessao);
        if (it == sessoes.end() || it->second.cancelada || it->second.captura != nullptr) {
            const bool cancelada = it != sessoes.end() && it->second.cancelada;
            g_object_unref(cancelar);
            return hr(cancelada ? wbf::kCancelada : wbf::kFalhaGeral);
        }
        it->second.captura = cancelar;
        ds = it->second.dispositivos;
    }

    EstadoCaptura e;
    e.cancelar = cancelar;
    auto fim = e.fim.get_future();
    LinhaFprint::unica().postar([&e, &ds] {
        e.pendentes = static_cast<int>(ds.size());
        for (const Dispositivo& d : ds)
            fp_device_capture(d.dispositivo, TRUE, e.cancelar, capturaTerminou,
                              new PedidoCaptura{&e, d.unidade});
    });
    fim.wait();
    {
        std::lock_guard<std::mutex> g(muSessoes);
        sessoes[sessao].captura = nullptr;
    }
    g_object_unref(cancelar);

    *unidade = e.unidade;
    if (e.erro != nullptr) {
        const Traducao t = traduzir(e.erro);
        g_error_free(e.erro);
        *motivo = t.motivo;
        return hr(t.codigo);
    }
    gsize n = 0;
    const guchar* dados = fp_image_get_data(e.imagem, &n);
    ImagemCinza img{static_cast<int>(fp_image_get_width(e.imagem)),
                    static_cast<int>(fp_image_get_height(e.imagem)),
                    std::vector<std::uint8_t>(dados, dados + n)};
    const std::vector<std::uint8_t> bir = montarRegistroBIR(img, ppiDaImagem(e.imagem));
    g_object_unref(e.imagem);
    *amostra = std::malloc(bir.size());
    if (*amostra == nullptr) return hr(wbf::kFalhaGeral);
    std::memcpy(*amostra, bir.data(), bir.size());
    *tamanho = bir.size();
    return 0;
}

std::int32_t CHAMADA_WINBIO cancelarSessao(std::uint32_t sessao) {
    GCancellable* captura = nullptr;
    {
        std::lock_guard<std::mutex> g(muSessoes);
        auto it = sessoes.find(sessao);
        if (it == sessoes.end()) return hr(wbf::kFalhaGeral);
        it->second.cancelada = true;
        if (it->second.captura != nullptr) captura = G_CANCELLABLE(g_object_ref(it->second.captura));
    }
    // Cancelled on libfprint's own thread: the device reacts to the cancellation in the thread that
    // cancels, and its sources may only be touched from the thread that runs its main context.
    if (captura != nullptr) {
        LinhaFprint::unica().postar([captura] {
            g_cancellable_cancel(captura);
            g_object_unref(captura);
        });
    }
    return 0;
}

}  // namespace

std::vector<DispositivoLibfprint> dispositivosLibfprint() {
    return LinhaFprint::unica().executar([] {
        std::vector<DispositivoLibfprint> r;
        for (const Dispositivo& d : dispositivosDeCaptura()) {
            auto texto = [](const char* s) { return std::string(s != nullptr ? s : ""); };
            r.push_back({texto(fp_device_get_driver(d.dispositivo)),
                         texto(fp_device_get_device_id(d.dispositivo)),
                         texto(fp_device_get_name(d.dispositivo))});
        }
        return r;
    });
}

const FuncoesWinBio& funcoesWinBio() {
    static const FuncoesWinBio tabela{enumerarUnidades, liberar, abrirSessao,     fecharSessao,
                                      semFoco,          semFoco, capturarAmostra, cancelarSessao};
    return tabela;
}

}  // namespace plataforma
