// Windows: Shell_NotifyIconW on a hidden window of the tray's own, whose message loop runs `rodar`; the
// pop-up menu on a right click, the left-click action on a left click. Other threads queue their
// changes to that window. When Explorer restarts, the icon is added again.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "plataforma/comum/fila_de_tarefas.hpp"
#include "plataforma/comum/icone.hpp"
#include "plataforma/icone_bandeja.hpp"
#include "plataforma/windows/alca.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace plataforma {
namespace {

constexpr UINT mensagemDoIcone = WM_APP + 1;  // the notification area's mouse events
constexpr UINT mensagemDaFila = WM_APP + 2;   // queued changes are waiting
constexpr UINT idDoIcone = 1;
constexpr const wchar_t* classeDaJanela = L"VestrioBandeja";

// In a menu title "&" marks the next letter as a shortcut; a literal one is written twice.
std::wstring tituloDeMenu(std::string_view titulo) {
    std::wstring r;
    for (wchar_t c : amplo(titulo)) {
        if (c == L'&') r += L'&';
        r += c;
    }
    return r;
}

class IconeBandejaWindows final : public IconeBandeja {
  public:
    nucleo::Status rodar(std::function<void()> pronta) override {
        const HINSTANCE modulo = GetModuleHandleW(nullptr);
        WNDCLASSEXW classe{};
        classe.cbSize = sizeof classe;
        classe.lpfnWndProc = procedimento;
        classe.hInstance = modulo;
        classe.lpszClassName = classeDaJanela;
        if (RegisterClassExW(&classe) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nucleo::falha(erroWindows(GetLastError()));
        menu_.trocar(CreatePopupMenu());
        barraCriada_ = RegisterWindowMessageW(L"TaskbarCreated");
        janela_ = CreateWindowExW(0, classeDaJanela, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, modulo,
                                  this);
        if (janela_ == nullptr || !menu_.aberta()) return nucleo::falha(erroWindows(GetLastError()));
        std::thread tarefaPronta(std::move(pronta));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        tarefaPronta.join();
        return {};
    }

    void definirIcone(std::string_view arquivoIco) override {
        naJanela([this, ico = std::string(arquivoIco)] {
            const auto imagens = lerIcone(ico);
            if (!imagens) return;
            const ImagemIcone& imagem = imagemParaLado(*imagens, GetSystemMetrics(SM_CXSMICON));
            auto* bits = reinterpret_cast<PBYTE>(const_cast<char*>(imagem.bitmap.data()));
            AlcaIcone nova(CreateIconFromResourceEx(bits, static_cast<DWORD>(imagem.bitmap.size()), TRUE,
                                                    0x00030000, imagem.lado, imagem.lado, LR_DEFAULTCOLOR));
            if (!nova.aberta()) return;
            // The icon shown until now leaves with `nova`, once the new one is in place.
            std::swap(figura_, nova);
            mostrar();
        });
    }

    void definirDica(std::string_view texto) override {
        naJanela([this, t = amplo(texto)] {
            dica_ = t;
            mostrar();
        });
    }

    Item adicionarItem(std::string_view titulo, bool ativo, std::function<void()> aoClicar) override {
        const Item id = proximoItem_++;
        naJanela([this, id, ativo, t = tituloDeMenu(titulo), f = std::move(aoClicar)]() mutable {
            AppendMenuW(menu_.get(), MF_STRING | (ativo ? 0 : MF_GRAYED), static_cast<UINT_PTR>(id),
                        t.c_str());
            acoes_[id] = std::move(f);
        });
        return id;
    }

    void adicionarSeparador() override {
        naJanela([this] { AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr); });
    }

    void mudarTitulo(Item item, std::string_view titulo) override {
        naJanela([this, item, t = tituloDeMenu(titulo)]() mutable {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STRING;
            info.dwTypeData = t.data();
            SetMenuItemInfoW(menu_.get(), static_cast<UINT>(item), FALSE, &info);
        });
    }

    void aoClicarNoIcone(std::function<void()> acao) override {
        naJanela([this, f = std::move(acao)]() mutable { aoClicarNoIcone_ = std::move(f); });
    }

    void sair() override {
        naJanela([this] {
            if (adicionado_) {
                NOTIFYICONDATAW dados = dadosDoIcone();
                Shell_NotifyIconW(NIM_DELETE, &dados);
                adicionado_ = false;
            }
            DestroyWindow(janela_);
        });
    }

  private:
    void naJanela(std::function<void()> tarefa) {
        if (fila_.por(std::move(tarefa))) PostMessageW(janela_, mensagemDaFila, 0, 0);
    }

    NOTIFYICONDATAW dadosDoIcone() const {
        NOTIFYICONDATAW dados{};
        dados.cbSize = sizeof dados;
        dados.hWnd = janela_;
        dados.uID = idDoIcone;
        dados.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        dados.uCallbackMessage = mensagemDoIcone;
        dados.hIcon = figura_.get();
        // The tooltip holds at most 127 UTF-16 units and its terminator.
        const size_t n = std::min(dica_.size(), std::size(dados.szTip) - 1);
        std::copy_n(dica_.data(), n, dados.szTip);
        dados.szTip[n] = L'\0';
        return dados;
    }

    // Adds the icon once it has a picture, and updates it afterwards.
    void mostrar() {
        if (!figura_.aberta()) return;
        NOTIFYICONDATAW dados = dadosDoIcone();
        if (adicionado_) {
            Shell_NotifyIconW(NIM_MODIFY, &dados);
        } else {
            adicionado_ = Shell_NotifyIconW(NIM_ADD, &dados) != FALSE;
        }
    }

    void mostrarMenu() {
        POINT ponto{};
        GetCursorPos(&ponto);
        // Without the foreground the menu would not close when the user clicks elsewhere.
        SetForegroundWindow(janela_);
        TrackPopupMenu(menu_.get(), TPM_RIGHTBUTTON, ponto.x, ponto.y, 0, janela_, nullptr);
        PostMessageW(janela_, WM_NULL, 0, 0);
    }

    LRESULT tratar(UINT mensagem, WPARAM w, LPARAM l) {
        if (mensagem == mensagemDaFila) {
            fila_.executarTodas();
            return 0;
        }
        if (mensagem == mensagemDoIcone) {
            if (LOWORD(l) == WM_LBUTTONUP && aoClicarNoIcone_) aoClicarNoIcone_();
            if (LOWORD(l) == WM_RBUTTONUP) mostrarMenu();
            return 0;
        }
        if (mensagem == barraCriada_ && barraCriada_ != 0) {
            adicionado_ = false;
            mostrar();
            return 0;
        }
        if (mensagem == WM_COMMAND) {
            if (auto i = acoes_.find(static_cast<Item>(LOWORD(w))); i != acoes_.end() && i->second)
                i->second();
            return 0;
        }
        if (mensagem == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(janela_, mensagem, w, l);
    }

    static LRESULT CALLBACK procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
        if (mensagem == WM_NCCREATE) {
            auto* eu = static_cast<IconeBandejaWindows*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
            eu->janela_ = janela;
            SetWindowLongPtrW(janela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(eu));
        }
        auto* eu = reinterpret_cast<IconeBandejaWindows*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
        if (eu == nullptr) return DefWindowProcW(janela, mensagem, w, l);
        return eu->tratar(mensagem, w, l);
    }

    FilaDeTarefas fila_;
    std::atomic<Item> proximoItem_{1};
    HWND janela_ = nullptr;
    // Only on the window's thread:
    AlcaMenu menu_;
    UINT barraCriada_ = 0;
    AlcaIcone figura_;
    std::wstring dica_;
    bool adicionado_ = false;
    std::map<Item, std::function<void()>> acoes_;
    std::function<void()> aoClicarNoIcone_;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<IconeBandeja>> novoIconeBandeja() {
    return std::make_unique<IconeBandejaWindows>();
}

}  // namespace plataforma
