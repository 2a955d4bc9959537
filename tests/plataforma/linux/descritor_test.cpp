// The descriptor owner closes what it holds exactly once: on destruction, on `fechar`, or when a moved
// descriptor takes its place; a moved-from or released owner closes nothing.
#include "plataforma/linux/descritor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// A pipe whose write end is handed to the test; `escritaFechada` tells whether every copy of that end is
// closed (the read end then sees the end of the stream).
class Cano {
  public:
    Cano() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ADD_FAILURE() << "pipe2: " << errno;
        leitura_ = fds[0];
        escrita_ = fds[1];
    }
    ~Cano() { ::close(leitura_); }
    Cano(const Cano&) = delete;
    Cano& operator=(const Cano&) = delete;

    int escrita() const { return escrita_; }
    // Reads what was written until the end of the stream (closed) or until nothing waits (open).
    bool escritaFechada() const {
        char c;
        ssize_t n = 0;
        while ((n = read(leitura_, &c, 1)) > 0) {
        }
        return n == 0;
    }

  private:
    int leitura_ = -1;
    int escrita_ = -1;
};

}  // namespace

TEST(Descritor, FechaAoSerDestruido) {
    Cano cano;
    {
        const plataforma::Descritor d(cano.escrita());
        EXPECT_TRUE(d.aberto());
        EXPECT_EQ(d.fd(), cano.escrita());
        EXPECT_FALSE(cano.escritaFechada());
    }
    EXPECT_TRUE(cano.escritaFechada());
}

TEST(Descritor, VazioNaoFechaNada) {
    const plataforma::Descritor vazio;
    EXPECT_FALSE(vazio.aberto());
    EXPECT_EQ(vazio.fd(), -1);
    // An open call that failed leaves the same empty owner.
    const plataforma::Descritor falhou(open("/nao/existe/vestrio", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(falhou.aberto());
}

TEST(Descritor, MoverPassaODescritorSemFechar) {
    Cano cano;
    plataforma::Descritor destino;
    {
        plataforma::Descritor origem(cano.escrita());
        plataforma::Descritor meio(std::move(origem));
        EXPECT_FALSE(origem.aberto());
        destino = std::move(meio);
        EXPECT_FALSE(meio.aberto());
    }
    EXPECT_FALSE(cano.escritaFechada());
    ASSERT_EQ(destino.fd(), cano.escrita());
    EXPECT_EQ(write(destino.fd(), "x", 1), 1);
    destino = plataforma::Descritor();
    EXPECT_FALSE(destino.aberto());
    EXPECT_TRUE(cano.escritaFechada());
}

TEST(Descritor, AtribuirFechaOQueTinhaAntes) {
    Cano primeiro, segundo;
    plataforma::Descritor d(primeiro.escrita());
    d = plataforma::Descritor(segundo.escrita());
    EXPECT_TRUE(primeiro.escritaFechada());
    EXPECT_FALSE(segundo.escritaFechada());
    EXPECT_EQ(d.fd(), segundo.escrita());
}

TEST(Descritor, FecharAgoraDeixaODonoVazio) {
    Cano cano;
    plataforma::Descritor d(cano.escrita());
    EXPECT_TRUE(d.fechar());
    EXPECT_FALSE(d.aberto());
    EXPECT_TRUE(cano.escritaFechada());
    EXPECT_TRUE(d.fechar());  // nothing left to close
}

TEST(Descritor, SoltarEntregaODescritorSemFechar) {
    Cano cano;
    int solto = -1;
    {
        plataforma::Descritor d(cano.escrita());
        solto = d.soltar();
        EXPECT_FALSE(d.aberto());
    }
    EXPECT_EQ(solto, cano.escrita());
    EXPECT_FALSE(cano.escritaFechada());
    // The caller owns it now.
    const plataforma::Descritor dono(solto);
}
