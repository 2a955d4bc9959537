#include "nucleo/fila_bloqueante.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Items come out in the order they went in.
TEST(FilaBloqueante, RetiraNaOrdemEmQueForamColocados) {
    nucleo::FilaBloqueante<std::string> fila;
    fila.colocar("um");
    fila.colocar("dois");
    fila.colocar("três");
    EXPECT_EQ(fila.retirar(), "um");
    EXPECT_EQ(fila.retirar(), "dois");
    fila.colocar("quatro");
    EXPECT_EQ(fila.retirar(), "três");
    EXPECT_EQ(fila.retirar(), "quatro");
}

// Items that can only be moved go through whole.
TEST(FilaBloqueante, LevaItensQueSoSePodemMover) {
    nucleo::FilaBloqueante<std::unique_ptr<int>> fila;
    fila.colocar(std::make_unique<int>(7));
    const std::unique_ptr<int> item = fila.retirar();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, 7);
}

// A consumer on an empty queue waits until an item is put in, and then gets it.
TEST(FilaBloqueante, RetirarEsperaAteUmItemChegar) {
    nucleo::FilaBloqueante<int> fila;
    std::promise<void> vaiRetirar;
    auto retirado = std::async(std::launch::async, [&] {
        vaiRetirar.set_value();
        return fila.retirar();
    });
    vaiRetirar.get_future().wait();
    fila.colocar(42);
    EXPECT_EQ(retirado.get(), 42);
}

// Several producers and one consumer: every item arrives once, and each producer's items keep their
// order.
TEST(FilaBloqueante, VariosProdutoresUmConsumidor) {
    constexpr int kProdutores = 4;
    constexpr int kPorProdutor = 2000;
    nucleo::FilaBloqueante<std::pair<int, int>> fila;
    std::vector<std::thread> produtores;
    for (int p = 0; p < kProdutores; ++p) {
        produtores.emplace_back([&fila, p] {
            for (int i = 0; i < kPorProdutor; ++i)
                fila.colocar({p, i});
        });
    }
    std::vector<int> proximoDe(kProdutores, 0);
    for (int n = 0; n < kProdutores * kPorProdutor; ++n) {
        const auto [p, i] = fila.retirar();
        ASSERT_GE(p, 0);
        ASSERT_LT(p, kProdutores);
        EXPECT_EQ(i, proximoDe[static_cast<std::size_t>(p)]) << "produtor " << p;
        proximoDe[static_cast<std::size_t>(p)] = i + 1;
    }
    for (auto& t : produtores)
        t.join();
    for (int p = 0; p < kProdutores; ++p)
        EXPECT_EQ(proximoDe[static_cast<std::size_t>(p)], kPorProdutor);
}

// Several consumers waiting at once: each item goes to exactly one of them.
TEST(FilaBloqueante, VariosConsumidoresRecebemCadaItemUmaVez) {
    constexpr int kConsumidores = 3;
    constexpr int kPorConsumidor = 1000;
    nucleo::FilaBloqueante<int> fila;
    std::vector<std::future<std::vector<int>>> consumidores;
    for (int c = 0; c < kConsumidores; ++c) {
        consumidores.push_back(std::async(std::launch::async, [&fila] {
            std::vector<int> recebidos;
            for (int i = 0; i < kPorConsumidor; ++i)
                recebidos.push_back(fila.retirar());
            return recebidos;
        }));
    }
    for (int i = 0; i < kConsumidores * kPorConsumidor; ++i)
        fila.colocar(i);
    std::vector<int> vistos(kConsumidores * kPorConsumidor, 0);
    for (auto& c : consumidores) {
        for (const int item : c.get())
            ++vistos[static_cast<std::size_t>(item)];
    }
    for (std::size_t i = 0; i < vistos.size(); ++i)
        EXPECT_EQ(vistos[i], 1) << "item " << i;
}
