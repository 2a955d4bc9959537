// Linux: the tray icon with its GtkMenu, shown as a StatusNotifierItem where the desktop's panel hosts
// one, else as a GtkStatusIcon for an XEmbed system tray, until a StatusNotifier watcher appears.
// GTK is touched only on the thread that runs its main loop: other threads queue their changes there.
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "plataforma/comum/fila_de_tarefas.hpp"
#include "plataforma/comum/icone.hpp"
#include "plataforma/linux/tela/exibidor_bandeja.hpp"
#include "plataforma/linux/tela/tela.hpp"

namespace plataforma {
namespace {

// GTK scales the picture to the tray's size: the largest image gives the sharpest result.
constexpr int ladoDaImagem = 48;
constexpr const char* chaveItem = "vestrio-item";

class IconeBandejaLinux final : public IconeBandeja {
  public:
    ~IconeBandejaLinux() override {
        // A change queued after the loop ended is dropped with its wake-up.
        while (g_idle_remove_by_data(this)) {
        }
    }

    nucleo::Status rodar(std::function<void()> pronta) override {
        if (!iniciarGtkNaTela())
            return nucleo::falha(nucleo::Erro(
                "não foi possível mostrar o ícone: não há sessão gráfica aberta; abra o Vestrio dentro da "
                "sessão gráfica do usuário"));
        menu_ = gtk_menu_new();
        g_object_ref_sink(menu_);
        if (haAnfitriaoStatusNotifier()) {
            exibidor_ = novoIndicador(menu_);
        } else {
            exibidor_ = novoStatusIcon(menu_, [this] {
                if (aoClicarNoIcone_) aoClicarNoIcone_();
            });
            if (!haBandejaXEmbed())
                semLugar_ = nucleo::Erro(
                    "esta sessão não tem onde mostrar o ícone: o painel da área de trabalho não aceita "
                    "ícones de status (StatusNotifier) e não há bandeja do sistema (XEmbed)");
            // A panel that starts after the tray (at login both start at once) is a host from then on.
            espera_ = std::make_unique<EsperaPorAnfitriao>([this] { passarAoIndicador(); });
        }
        std::thread tarefaPronta(std::move(pronta));
        gtk_main();
        tarefaPronta.join();
        espera_.reset();
        exibidor_.reset();
        if (figura_ != nullptr) g_object_unref(figura_);
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
        return {};
    }

    nucleo::Status lugarNaTela() const override {
        if (semLugar_) return nucleo::falha(*semLugar_);
        return {};
    }

    void definirIcone(std::string_view arquivoIco) override {
        naJanela([this, ico = std::string(arquivoIco)] {
            const auto imagens = lerIcone(ico);
            if (!imagens) return;
            const ImagemIcone& imagem = imagemParaLado(*imagens, ladoDaImagem);
            const auto rgba = pixelsRGBA(imagem);
            GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
            GdkPixbuf* figura = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, imagem.lado,
                                                          imagem.lado, imagem.lado * 4);
            g_bytes_unref(bytes);
            exibidor_->mostrarFigura(figura);
            if (figura_ != nullptr) g_object_unref(figura_);
            figura_ = figura;
        });
    }

    void definirDica(std::string_view texto) override {
        naJanela([this, t = std::string(texto)] {
            exibidor_->mostrarDica(t);
            dica_ = t;
        });
    }

    void pedirAtencao(bool atencao) override {
        naJanela([this, atencao] {
            exibidor_->pedirAtencao(atencao);
            atencao_ = atencao;
        });
    }

    Item adicionarItem(std::string_view titulo, bool ativo, std::function<void()> aoClicar) override {
        const Item id = proximoItem_++;
        naJanela([this, id, ativo, t = std::string(titulo), f = std::move(aoClicar)]() mutable {
            GtkWidget* item = gtk_menu_item_new_with_label(t.c_str());
            gtk_widget_set_sensitive(item, ativo);
            g_object_set_data(G_OBJECT(item), chaveItem, GINT_TO_POINTER(id));
            g_signal_connect(item, "activate", G_CALLBACK(aoClicarNoItem), this);
            anexar(item);
            if (ativo && primeiroAtivo_ == nullptr) {
                primeiroAtivo_ = item;
                exibidor_->primeiroItemAtivo(item);
            }
            itens_[id] = {item, std::move(f)};
        });
        return id;
    }

    void adicionarSeparador() override {
        naJanela([this] { anexar(gtk_separator_menu_item_new()); });
    }

    void mudarTitulo(Item item, std::string_view titulo) override {
        naJanela([this, item, t = std::string(titulo)] {
            if (auto i = itens_.find(item); i != itens_.end())
                gtk_menu_item_set_label(GTK_MENU_ITEM(i->second.widget), t.c_str());
        });
    }

    void aoClicarNoIcone(std::function<void()> acao) override {
        naJanela([this, f = std::move(acao)]() mutable { aoClicarNoIcone_ = std::move(f); });
    }

    void sair() override {
        naJanela([this] {
            exibidor_->esconder();
            gtk_main_quit();
        });
    }

  private:
    struct ItemMenu {
        GtkWidget* widget;
        std::function<void()> aoClicar;
    };

    void naJanela(std::function<void()> tarefa) {
        if (fila_.por(std::move(tarefa))) g_idle_add(executarFila, this);
    }

    static gboolean executarFila(gpointer dados) {
        static_cast<IconeBandejaLinux*>(dados)->fila_.executarTodas();
        return G_SOURCE_REMOVE;
    }

    // Shown at once: a StatusNotifier host gets only the visible items of the menu.
    void anexar(GtkWidget* item) {
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }

    // From the GtkStatusIcon to a StatusNotifierItem, with what the icon shows now.
    void passarAoIndicador() {
        exibidor_->esconder();
        exibidor_ = novoIndicador(menu_);
        if (primeiroAtivo_ != nullptr) exibidor_->primeiroItemAtivo(primeiroAtivo_);
        if (figura_ != nullptr) exibidor_->mostrarFigura(figura_);
        exibidor_->mostrarDica(dica_);
        exibidor_->pedirAtencao(atencao_);
    }

    static void aoClicarNoItem(GtkMenuItem* item, gpointer dados) {
        auto* eu = static_cast<IconeBandejaLinux*>(dados);
        const Item id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), chaveItem));
        if (auto i = eu->itens_.find(id); i != eu->itens_.end() && i->second.aoClicar) i->second.aoClicar();
    }

    FilaDeTarefas fila_;
    std::atomic<Item> proximoItem_{1};
    // Set before `pronta` starts, read after.
    std::optional<nucleo::Erro> semLugar_;
    // Only on the GTK thread:
    GtkWidget* menu_ = nullptr;
    std::unique_ptr<ExibidorBandeja> exibidor_;
    std::map<Item, ItemMenu> itens_;
    std::unique_ptr<EsperaPorAnfitriao> espera_;  // while on the GtkStatusIcon
    // What the icon shows now, for the switch.
    GdkPixbuf* figura_ = nullptr;
    std::string dica_;
    bool atencao_ = false;
    GtkWidget* primeiroAtivo_ = nullptr;
    std::function<void()> aoClicarNoIcone_;
};

}  // namespace

std::unique_ptr<IconeBandeja> novoIconeGtk() {
    return std::make_unique<IconeBandejaLinux>();
}

}  // namespace plataforma
