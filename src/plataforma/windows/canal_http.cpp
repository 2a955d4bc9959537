// Windows: the local HTTP connections are the service's named pipe (with its security descriptor) and
// TCP on the loopback. All I/O is overlapped and waits on the operation's event together with the
// connection's "dropped" event, so that `derrubar` from another thread ends a wait at once.
#include "plataforma/canal_http.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h after winsock2.h.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "nucleo/formatacao.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/descritor_sddl.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

constexpr const wchar_t* nomePipe = L"\\\\.\\pipe\\TavrinoDozadaVestrio";
// Full access for the local system and administrators; read and write for interactive users.
constexpr const wchar_t* sddlPipe = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;IU)";

// A manual-reset event, closed with the object.
struct Evento : Alca {
    Evento() : Alca(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
};

bool sinalizado(HANDLE evento) {
    return WaitForSingleObject(evento, 0) == WAIT_OBJECT_0;
}

// How one kind of handle reads, writes, breaks and closes.
struct OperacoesCanal {
    // Start an overlapped operation: ERROR_SUCCESS or ERROR_IO_PENDING on a start, else the error.
    DWORD (*ler)(HANDLE, char*, DWORD, OVERLAPPED*);
    DWORD (*escrever)(HANDLE, const char*, DWORD, OVERLAPPED*);
    void (*romper)(HANDLE);  // makes the peer see the connection end
    void (*fechar)(HANDLE);
    bool (*fimDaConexao)(DWORD erro);  // the peer closed its side
};

DWORD resultadoArquivo(BOOL ok) {
    return ok ? ERROR_SUCCESS : GetLastError();
}

const OperacoesCanal opsPipe{
    [](HANDLE h, char* b, DWORD n, OVERLAPPED* ov) {
        return resultadoArquivo(ReadFile(h, b, n, nullptr, ov));
    },
    [](HANDLE h, const char* b, DWORD n, OVERLAPPED* ov) {
        return resultadoArquivo(WriteFile(h, b, n, nullptr, ov));
    },
    [](HANDLE h) { DisconnectNamedPipe(h); },
    [](HANDLE h) { CloseHandle(h); },
    [](DWORD e) { return e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED; },
};

SOCKET soquete(HANDLE h) {
    return reinterpret_cast<SOCKET>(h);
}

DWORD resultadoSoquete(int r) {
    return r == 0 ? ERROR_SUCCESS : static_cast<DWORD>(WSAGetLastError());
}

const OperacoesCanal opsSoquete{
    [](HANDLE h, char* b, DWORD n, OVERLAPPED* ov) {
        WSABUF p{static_cast<ULONG>(n), b};
        DWORD opcoes = 0;
        return resultadoSoquete(WSARecv(soquete(h), &p, 1, nullptr, &opcoes, ov, nullptr));
    },
    [](HANDLE h, const char* b, DWORD n, OVERLAPPED* ov) {
        WSABUF p{static_cast<ULONG>(n), const_cast<char*>(b)};
        return resultadoSoquete(WSASend(soquete(h), &p, 1, nullptr, 0, ov, nullptr));
    },
    [](HANDLE h) { shutdown(soquete(h), SD_BOTH); },
    [](HANDLE h) { closesocket(soquete(h)); },
    [](DWORD e) { return e == WSAECONNRESET || e == WSAECONNABORTED || e == ERROR_NETNAME_DELETED; },
};

class CanalWindows final : public CanalHTTP {
  public:
    CanalWindows(HANDLE h, const OperacoesCanal& ops) : h_(h), ops_(ops) {}
    ~CanalWindows() override { ops_.fechar(h_); }

    nucleo::Resultado<std::size_t> ler(std::span<char> destino) override {
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(destino.size(), 1 << 20));
        auto r = operar([&](OVERLAPPED* ov) { return ops_.ler(h_, destino.data(), n, ov); });
        if (!r && ops_.fimDaConexao(r.error())) return std::size_t{0};
        if (!r) return nucleo::falha(nucleo::erroF("ler da conexão local: %w", erroWindows(r.error())));
        return *r;
    }

    nucleo::Status escrever(std::string_view dados) override {
        while (!dados.empty()) {
            const DWORD n = static_cast<DWORD>(std::min<std::size_t>(dados.size(), 1 << 20));
            auto r = operar([&](OVERLAPPED* ov) { return ops_.escrever(h_, dados.data(), n, ov); });
            if (!r)
                return nucleo::falha(nucleo::erroF("escrever na conexão local: %w", erroWindows(r.error())));
            dados.remove_prefix(*r);
        }
        return {};
    }

    void derrubar() override {
        SetEvent(caiu_.get());
        ops_.romper(h_);
    }

  private:
    // Starts the operation and waits for it or for the drop; the bytes moved, or the error code.
    template <class Inicio>
    std::expected<std::size_t, DWORD> operar(Inicio inicio) {
        if (sinalizado(caiu_.get())) return std::unexpected(DWORD{ERROR_OPERATION_ABORTED});
        Evento pronto;
        OVERLAPPED ov{};
        ov.hEvent = pronto.get();
        const DWORD inicial = inicio(&ov);
        if (inicial != ERROR_SUCCESS && inicial != ERROR_IO_PENDING && inicial != WSA_IO_PENDING)
            return std::unexpected(inicial);
        const HANDLE esperas[2] = {pronto.get(), caiu_.get()};
        if (WaitForMultipleObjects(2, esperas, FALSE, INFINITE) != WAIT_OBJECT_0) CancelIoEx(h_, &ov);
        DWORD n = 0;
        if (!GetOverlappedResult(h_, &ov, &n, TRUE)) return std::unexpected(GetLastError());
        return n;
    }

    HANDLE h_;
    const OperacoesCanal& ops_;
    Evento caiu_;
};

// Winsock, started once for the process.
bool winsockPronto() {
    static const bool pronto = [] {
        WSADATA dados;
        return WSAStartup(MAKEWORD(2, 2), &dados) == 0;
    }();
    return pronto;
}

nucleo::Resultado<SOCKET> novoSoquete() {
    if (!winsockPronto()) return nucleo::falha(nucleo::Erro("não foi possível iniciar a rede do Windows"));
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return nucleo::falha(nucleo::erroF("criar soquete: %w", erroWindows(WSAGetLastError())));
    return s;
}

sockaddr_in loopback(std::uint16_t porta) {
    sockaddr_in e{};
    e.sin_family = AF_INET;
    e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    e.sin_port = htons(porta);
    return e;
}

// What both listeners share: the stop event, and the lock under which `fechar` closes the listening
// handle while `aceitar` may be about to use it.
class OuvinteWindows : public OuvinteHTTP {
  public:
    void fechar() override {
        std::lock_guard<std::mutex> g(mu_);
        if (fechado_) return;
        fechado_ = true;
        SetEvent(parar_.get());
        liberar();
    }

  protected:
    // Waits for `evento` or for `fechar`; true when the listener is still open (the lock is then held).
    bool esperar(HANDLE evento, std::unique_lock<std::mutex>& g) {
        const HANDLE esperas[2] = {evento, parar_.get()};
        WaitForMultipleObjects(2, esperas, FALSE, INFINITE);
        g = std::unique_lock<std::mutex>(mu_);
        return !fechado_;
    }
    static nucleo::Erro erroFechado() { return nucleo::Erro("o servidor local foi fechado"); }
    // Closes the listening handle; under the lock, once.
    virtual void liberar() = 0;

    std::mutex mu_;
    bool fechado_ = false;
    Evento parar_;
};

class OuvintePipe final : public OuvinteWindows {
  public:
    explicit OuvintePipe(Alca primeira) : instancia_(std::move(primeira)) {}
    ~OuvintePipe() override { fechar(); }

    static HANDLE criarInstancia(const DescritorSDDL& sd, bool primeira) {
        SECURITY_ATTRIBUTES sa{sizeof sa, sd.get(), FALSE};
        return CreateNamedPipeW(
            nomePipe,
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (primeira ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &sa);
    }

    nucleo::Resultado<std::unique_ptr<CanalHTTP>> aceitar() override {
        for (;;) {
            std::unique_lock<std::mutex> g(mu_);
            if (fechado_) return nucleo::falha(erroFechado());
            if (!instancia_.aberta()) {
                instancia_.trocar(criarInstancia(sd_, false));
                if (!instancia_.aberta())
                    return nucleo::falha(
                        nucleo::erroF("abrir o pipe local: %w", erroWindows(GetLastError())));
            }
            ResetEvent(conectou_.get());
            ov_ = OVERLAPPED{};
            ov_.hEvent = conectou_.get();
            DWORD e = ConnectNamedPipe(instancia_.get(), &ov_) ? ERROR_SUCCESS : GetLastError();
            if (e == ERROR_IO_PENDING) {
                g.unlock();
                if (!esperar(conectou_.get(), g)) return nucleo::falha(erroFechado());
                DWORD n = 0;
                e = GetOverlappedResult(instancia_.get(), &ov_, &n, TRUE) ? ERROR_SUCCESS : GetLastError();
            }
            // Unless the connection takes it, the instance is closed here: a client that left before being
            // served, or a broken instance.
            Alca h = std::move(instancia_);
            if (e == ERROR_SUCCESS || e == ERROR_PIPE_CONNECTED)
                return std::make_unique<CanalWindows>(h.soltar(), opsPipe);
            if (e != ERROR_NO_DATA)
                return nucleo::falha(nucleo::erroF("aguardar cliente no pipe local: %w", erroWindows(e)));
        }
    }

    std::string endereco() const override { return estreito(nomePipe); }

  private:
    // Closing the instance ends a wait for a client; the wait's record lives on with the listener, so
    // nothing needs to wait for that end.
    void liberar() override { instancia_.fechar(); }

    DescritorSDDL sd_{sddlPipe};
    Alca instancia_;  // the instance that waits for the next client
    Evento conectou_;
    OVERLAPPED ov_{};
};

class OuvinteTCP final : public OuvinteWindows {
  public:
    OuvinteTCP(SOCKET s, std::string endereco) : s_(s), endereco_(std::move(endereco)) {
        WSAEventSelect(s_, chegou_.get(), FD_ACCEPT);
    }
    ~OuvinteTCP() override { fechar(); }

    nucleo::Resultado<std::unique_ptr<CanalHTTP>> aceitar() override {
        for (;;) {
            std::unique_lock<std::mutex> g;
            if (!esperar(chegou_.get(), g)) return nucleo::falha(erroFechado());
            ResetEvent(chegou_.get());
            const SOCKET novo = accept(s_, nullptr, nullptr);
            if (novo == INVALID_SOCKET) {
                const int e = WSAGetLastError();
                if (e == WSAEWOULDBLOCK || e == WSAECONNRESET) continue;
                return nucleo::falha(nucleo::erroF("aceitar conexão: %w", erroWindows(e)));
            }
            // The accepted socket inherits the listener's event selection and non-blocking mode.
            WSAEventSelect(novo, nullptr, 0);
            u_long bloqueante = 0;
            ioctlsocket(novo, FIONBIO, &bloqueante);
            return std::make_unique<CanalWindows>(reinterpret_cast<HANDLE>(novo), opsSoquete);
        }
    }

    std::string endereco() const override { return endereco_; }

  private:
    void liberar() override { closesocket(s_); }

    SOCKET s_;
    std::string endereco_;
    Evento chegou_;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteTCPLocal() {
    auto s = novoSoquete();
    if (!s) return nucleo::falha(s.error());
    sockaddr_in e = loopback(0);
    int tamanho = sizeof e;
    if (bind(*s, reinterpret_cast<const sockaddr*>(&e), tamanho) != 0 ||
        getsockname(*s, reinterpret_cast<sockaddr*>(&e), &tamanho) != 0 || listen(*s, SOMAXCONN) != 0) {
        const int erro = WSAGetLastError();
        closesocket(*s);
        return nucleo::falha(nucleo::erroF("escutar em 127.0.0.1: %w", erroWindows(erro)));
    }
    return std::make_unique<OuvinteTCP>(*s, nucleo::formatar("127.0.0.1:%d", ntohs(e.sin_port)));
}

nucleo::Resultado<std::unique_ptr<OuvinteHTTP>> abrirOuvinteCanalLocal() {
    const DescritorSDDL sd(sddlPipe);
    if (sd.erro() != ERROR_SUCCESS)
        return nucleo::falha(nucleo::erroF("descritor de segurança do pipe: %w", erroWindows(sd.erro())));
    // The first instance fails while another process holds the name. Wine ignores that flag, so the
    // name is also looked up first: it is free only when no instance of it exists.
    if (WaitNamedPipeW(nomePipe, 1) || GetLastError() != ERROR_FILE_NOT_FOUND)
        return nucleo::falha(nucleo::erroF("abrir %s: %w", estreito(nomePipe), erroWindows(ERROR_PIPE_BUSY)));
    Alca primeira(OuvintePipe::criarInstancia(sd, true));
    if (!primeira.aberta())
        return nucleo::falha(nucleo::erroF("abrir %s: %w", estreito(nomePipe), erroWindows(GetLastError())));
    return std::make_unique<OuvintePipe>(std::move(primeira));
}

nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarCanalLocal(const nucleo::Contexto& ctx) {
    for (;;) {
        // Identification only: a process that took the pipe's name cannot act as the caller.
        const HANDLE h =
            CreateFileW(nomePipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<CanalWindows>(h, opsPipe);
        const DWORD e = GetLastError();
        if (e != ERROR_PIPE_BUSY)
            return nucleo::falha(nucleo::erroF("conectar a %s: %w", estreito(nomePipe), erroWindows(e)));
        // Every instance is serving: wait for a free one, a slice at a time, while the context lasts.
        if (auto fim = ctx.erro()) return nucleo::falha(*fim);
        DWORD fatia = 100;
        if (const auto prazo = ctx.prazo()) {
            const auto resta =
                std::chrono::ceil<std::chrono::milliseconds>(*prazo - nucleo::Contexto::Relogio::now());
            fatia = static_cast<DWORD>(std::clamp<std::int64_t>(resta.count(), 1, 100));
        }
        WaitNamedPipeW(nomePipe, fatia);
    }
}

nucleo::Resultado<std::unique_ptr<CanalHTTP>> discarTCPLocal(std::uint16_t porta) {
    auto s = novoSoquete();
    if (!s) return nucleo::falha(s.error());
    const sockaddr_in e = loopback(porta);
    if (connect(*s, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0) {
        const int erro = WSAGetLastError();
        closesocket(*s);
        return nucleo::falha(nucleo::erroF("conectar a 127.0.0.1:%d: %w", porta, erroWindows(erro)));
    }
    return std::make_unique<CanalWindows>(reinterpret_cast<HANDLE>(*s), opsSoquete);
}

}  // namespace plataforma
