#include "motor/reserva_trabalho.hpp"

#include <algorithm>
#include <new>

namespace motor {

namespace {

thread_local ReservaTrabalho* reservaAtual = nullptr;

}  // namespace

ReservaTrabalho::ReservaTrabalho(std::size_t limiteBytes) : limite_(limiteBytes) {}

ReservaTrabalho::~ReservaTrabalho() {
    for (const auto& livre : livres_)
        ::operator delete(livre.second);
}

void* ReservaTrabalho::tomar(std::size_t bytes) {
    {
        const std::lock_guard trava(trava_);
        const auto igual =
            std::find_if(livres_.begin(), livres_.end(),
                         [&](const std::pair<std::size_t, void*>& l) { return l.first == bytes; });
        if (igual != livres_.end()) {
            void* bloco = igual->second;
            guardados_ -= bytes;
            livres_.erase(igual);
            return bloco;
        }
    }
    return ::operator new(bytes);
}

void ReservaTrabalho::devolver(void* bloco, std::size_t bytes) {
    std::vector<std::pair<std::size_t, void*>> liberar;
    {
        const std::lock_guard trava(trava_);
        if (bytes <= limite_) {
            auto primeiroMantido = livres_.begin();
            while (guardados_ + bytes > limite_) {
                guardados_ -= primeiroMantido->first;
                ++primeiroMantido;
            }
            liberar.assign(livres_.begin(), primeiroMantido);
            livres_.erase(livres_.begin(), primeiroMantido);
            livres_.emplace_back(bytes, bloco);
            guardados_ += bytes;
        } else {
            liberar.emplace_back(bytes, bloco);
        }
    }
    for (const auto& velho : liberar)
        ::operator delete(velho.second);
}

std::size_t ReservaTrabalho::bytesGuardados() const {
    const std::lock_guard trava(trava_);
    return guardados_;
}

ReservaTrabalho* ReservaTrabalho::atual() {
    return reservaAtual;
}

ReservaTrabalho::Uso::Uso(ReservaTrabalho& reserva) : anterior_(reservaAtual) {
    reservaAtual = &reserva;
}

ReservaTrabalho::Uso::~Uso() {
    reservaAtual = anterior_;
}

}  // namespace motor
