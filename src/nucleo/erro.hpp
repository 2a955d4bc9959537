// Errors as values: a message, an optional wrapped cause and an optional typed payload.
// Copies share one immutable node, so identity comparison serves for sentinel errors.
#pragma once

#include <any>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nucleo {

class Erro {
  public:
    explicit Erro(std::string mensagem);
    Erro(std::string mensagem, Erro causa);

    // An error that carries a typed value (a platform code, a close status...) besides its text.
    template <class Carga>
    static Erro comCarga(std::string mensagem, Carga carga) {
        return Erro(std::make_shared<const No>(No{std::move(mensagem), nullptr, std::any(std::move(carga))}));
    }
    template <class Carga>
    static Erro comCarga(std::string mensagem, Carga carga, Erro causa) {
        return Erro(
            std::make_shared<const No>(No{std::move(mensagem), causa.no_, std::any(std::move(carga))}));
    }

    const std::string& mensagem() const { return no_->mensagem; }

    // The wrapped error, or nothing.
    std::optional<Erro> causa() const;

    // True when this error or any error it wraps is `alvo` itself (sentinel comparison).
    bool contem(const Erro& alvo) const;

    // The payload of the first error in the chain that carries a value of type T.
    template <class T>
    const T* procurar() const {
        for (const No* n = no_.get(); n != nullptr; n = n->causa.get()) {
            if (const T* v = std::any_cast<T>(&n->carga)) return v;
        }
        return nullptr;
    }

    friend bool operator==(const Erro& a, const Erro& b) { return a.no_ == b.no_; }

  private:
    struct No {
        std::string mensagem;
        std::shared_ptr<const No> causa;
        std::any carga;
    };
    explicit Erro(std::shared_ptr<const No> no) : no_(std::move(no)) {}

    std::shared_ptr<const No> no_;
};

// What a call that can fail returns: its value, or the error. Marked [[nodiscard]]: a result left unread
// is an error nobody handles, so the compiler refuses one; `(void)` says that dropping it is meant.
template <class T>
class [[nodiscard]] Resultado : public std::expected<T, Erro> {
  public:
    using std::expected<T, Erro>::expected;
    Resultado() = default;

    // Two results compare as the expected values they are (the same value, or the same error).
    friend bool operator==(const Resultado& a, const Resultado& b) {
        return static_cast<const std::expected<T, Erro>&>(a) == static_cast<const std::expected<T, Erro>&>(b);
    }
};
using Status = Resultado<void>;

inline std::unexpected<Erro> falha(Erro e) {
    return std::unexpected<Erro>(std::move(e));
}

}  // namespace nucleo
