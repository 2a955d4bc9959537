// The whole station (tests/posto_inteiro) on a recorded real reader: the service role of the real
// executable started by umockdev-run replaying the reader, paired with the Node.js test server and online.
#pragma once

#include "../posto_inteiro/posto_de_teste.hpp"
#include "leitor_gravado.hpp"

namespace teste {

class PostoNoGravado : public PostoOnline {
  protected:
    virtual LeitorGravado gravado() const = 0;

    void SetUp() override {
        if (const auto motivo = gravadoIndisponivel(gravado()); !motivo.empty()) GTEST_SKIP() << motivo;
        envoltorioServico = reproducaoDoGravado(gravado());
        PostoOnline::SetUp();
    }
};

}  // namespace teste
