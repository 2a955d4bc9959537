// A tray icon that records what the tray asks of it, for tests of the tray's logic without a desktop.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/icone_bandeja.hpp"

namespace teste {

// Each call from the tray is stored in a public field under one mutex and then wakes esperar, so a
// test can block until the tray has made the call it expects. Callbacks are kept, not run: the
// test plays the user by calling them itself.
class IconeFalso final : public plataforma::IconeBandeja {
  public:
    struct ItemMenu {
        std::string titulo;  // "-" for a separator
        bool ativo = false;
        std::function<void()> aoClicar;
    };

    // Runs pronta on the calling thread and returns at once, with no event loop; sair ends nothing
    // and only counts.
    nucleo::Status rodar(std::function<void()> pronta) override {
        pronta();
        return {};
    }
    void definirIcone(std::string_view ico) override {
        anotar([&] { icones.emplace_back(ico); });
    }
    void definirDica(std::string_view texto) override {
        anotar([&] { dicas.emplace_back(texto); });
    }
    Item adicionarItem(std::string_view titulo, bool ativo, std::function<void()> aoClicar) override {
        Item id = 0;
        anotar([&] {
            // The id is the position in itens, and separators take a position too: after one item
            // and a separator, the next item gets id 2.
            itens.push_back({std::string(titulo), ativo, std::move(aoClicar)});
            id = static_cast<Item>(itens.size() - 1);
        });
        return id;
    }
    void adicionarSeparador() override {
        anotar([&] { itens.push_back({"-", false, nullptr}); });
    }
    void mudarTitulo(Item item, std::string_view titulo) override {
        // An id outside itens makes at() throw std::out_of_range instead of writing past the end.
        anotar([&] { itens.at(static_cast<size_t>(item)).titulo = titulo; });
    }
    void aoClicarNoIcone(std::function<void()> acao) override {
        anotar([&] { cliqueNoIcone = std::move(acao); });
    }
    void sair() override {
        anotar([&] { ++saidas; });
    }
    void pedirAtencao(bool atencao) override {
        anotar([&] { atencoes.push_back(atencao); });
    }
    nucleo::Status lugarNaTela() const override {
        // Read without mu, so semLugar must not change while another thread may call this.
        if (semLugar) return nucleo::falha(*semLugar);
        return {};
    }

    // Waits until `condicao` holds over the recorded calls.
    void esperar(const std::function<bool()>& condicao) {
        // The condition runs with mu held: it can read the fields directly, but calling a
        // recording method from it would lock mu twice. There is no time limit.
        std::unique_lock t(mu);
        mudou.wait(t, condicao);
    }

    std::mutex mu;
    std::condition_variable mudou;
    std::vector<std::string> icones;
    std::vector<std::string> dicas;
    std::vector<ItemMenu> itens;
    std::function<void()> cliqueNoIcone;
    int saidas = 0;
    std::vector<bool> atencoes;
    std::optional<nucleo::Erro> semLugar;  // set before the tray starts

  private:
    template <class F>
    void anotar(F f) {
        {
            std::lock_guard t(mu);
            f();
        }
        // Notified after the lock is released, so that a woken waiter can take mu straight away.
        mudou.notify_all();
    }
};

}  // namespace teste
