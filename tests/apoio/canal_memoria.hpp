// Test support: a connection whose peer has already sent all it will send and closed its side, served
// from memory; what the other end writes is kept. Once dropped, every read and write fails.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "plataforma/canal_http.hpp"

namespace apoio {

class CanalMemoria final : public plataforma::CanalHTTP {
  public:
    explicit CanalMemoria(std::string_view recebido) : recebido_(recebido) {}

    nucleo::Resultado<std::size_t> ler(std::span<char> destino) override {
        if (derrubado_) return nucleo::falha(nucleo::Erro("canal derrubado"));
        const std::size_t n = std::min(destino.size(), recebido_.size());
        std::copy_n(recebido_.begin(), n, destino.begin());
        recebido_.remove_prefix(n);
        return n;
    }

    nucleo::Status escrever(std::string_view dados) override {
        if (derrubado_) return nucleo::falha(nucleo::Erro("canal derrubado"));
        enviado_ += dados;
        return {};
    }

    void derrubar() override { derrubado_ = true; }

    const std::string& enviado() const { return enviado_; }

  private:
    std::string_view recebido_;
    std::string enviado_;
    std::atomic<bool> derrubado_ = false;
};

}  // namespace apoio
