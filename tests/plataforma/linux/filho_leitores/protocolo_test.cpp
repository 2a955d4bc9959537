// The readers' conversation on the wire: every message comes back as it went, frames are rebuilt from
// any split of the stream, and whatever breaks a limit is refused before it is believed.
#include "plataforma/linux/filho_leitores/protocolo.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plataforma;
using namespace plataforma::filho;

namespace {

// Checks the encoding of messages in memory, with no process or socket. The corpo functions turn a
// value into a body, serializar joins it to a type, Remontador cuts a byte stream back into
// frames, and the ler functions turn a body into a value or an error. A frame starts with a
// four-byte length, lowest byte first, that counts the type byte as well as the body. The refusal
// cases use bytes written by hand or a sound value with one thing spoiled.
std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> r;
    for (int x : b)
        r.push_back(static_cast<std::uint8_t>(x));
    return r;
}

TEST(ProtocoloLeitores, MensagensVoltamComoForam) {
    // The second reader mixes empty fields with accented text, whose length in bytes differs from
    // its number of letters.
    const std::vector<Leitor> leitores{
        {1, "libfprint", "aes3500", "AuthenTec AES3500", "/dev/bus/usb/001/002", ""},
        {7, "á", "", "", "", "série"}};
    auto lista = lerLista(corpoLista(leitores));
    ASSERT_TRUE(lista.has_value()) << lista.error().mensagem();
    ASSERT_EQ(lista->size(), 2u);
    EXPECT_EQ((*lista)[0].Descricao, "AuthenTec AES3500");
    EXPECT_EQ((*lista)[1].ID, 7u);
    EXPECT_EQ((*lista)[1].Serie, "série");

    const AcessoImagemPura acesso{"o libfprint abre", 2, {{"não entrega", "use outro", true}}};
    auto a = lerAcesso(corpoAcesso(acesso));
    ASSERT_TRUE(a.has_value()) << a.error().mensagem();
    EXPECT_EQ(a->Detalhe, acesso.Detalhe);
    EXPECT_EQ(a->Leitores, 2u);
    ASSERT_EQ(a->Recusas.size(), 1u);
    EXPECT_TRUE(a->Recusas[0].Certa);
    EXPECT_EQ(a->Recusas[0].Dica, "use outro");

    // 508.5 has an exact binary form, so it can be compared without a tolerance, and the pixels
    // include values above 127 to catch a sign error.
    const Amostra amostra{{3, 2, {0, 1, 2, 253, 254, 255}}, 508.5, 4, {9, 8}};
    auto s = lerAmostra(corpoAmostra(amostra));
    ASSERT_TRUE(s.has_value()) << s.error().mensagem();
    EXPECT_EQ(s->Imagem.largura, 3);
    EXPECT_EQ(s->Imagem.altura, 2);
    EXPECT_EQ(s->Imagem.pixels, amostra.Imagem.pixels);
    EXPECT_EQ(s->DPI, 508.5);
    EXPECT_EQ(s->Leitor, 4u);
    EXPECT_EQ(s->Registro, amostra.Registro);

    const nucleo::Erro comFalha = nucleo::Erro::comCarga(
        "o leitor está ocupado: feche", FalhaLeitor{TipoFalha::ocupado, "feche", "fp_device_open", 3});
    // The FalhaLeitor sits in the inner error while the message comes from the outer one: the body
    // must carry the outer text and still find the load beneath it.
    auto f = lerFalha(corpoFalha(nucleo::Erro("por fora", comFalha)));
    ASSERT_TRUE(f.has_value()) << f.error().mensagem();
    EXPECT_EQ(f->mensagem(), "por fora");
    const auto* carga = f->procurar<FalhaLeitor>();
    ASSERT_NE(carga, nullptr);
    EXPECT_EQ(carga->Tipo, TipoFalha::ocupado);
    EXPECT_EQ(carga->Origem, "fp_device_open");
    EXPECT_EQ(carga->Codigo, 3u);
    // An error without a load must come back without one, not with a FalhaLeitor of default
    // values.
    auto simples = lerFalha(corpoFalha(nucleo::Erro("só texto")));
    ASSERT_TRUE(simples.has_value());
    EXPECT_EQ(simples->procurar<FalhaLeitor>(), nullptr);

    EXPECT_EQ(lerVersao(corpoVersao(kVersaoProtocolo)).value(), kVersaoProtocolo);
    EXPECT_EQ(lerFoco(corpoFoco(Foco::servico)).value(), Foco::servico);
    EXPECT_EQ(lerFoco(corpoFoco(Foco::janela)).value(), Foco::janela);
}

TEST(ProtocoloLeitores, QuadrosSeRemontamDeQualquerCorte) {
    std::vector<std::uint8_t> fluxo =
        serializar({TipoQuadro::lista, corpoLista({{1, "a", "b", "c", "d", "e"}})});
    const auto segundo = serializar({TipoQuadro::cancelar, {}});
    fluxo.insert(fluxo.end(), segundo.begin(), segundo.end());
    // Steps of 1 and 3 split even the five-byte header between appends; the full size delivers
    // both frames in one append, so a single call to proximo would not be enough.
    for (std::size_t passo : {std::size_t{1}, std::size_t{3}, fluxo.size()}) {
        SCOPED_TRACE(passo);
        Remontador r;
        std::vector<Quadro> quadros;
        for (std::size_t i = 0; i < fluxo.size(); i += passo) {
            // The last piece is usually shorter than the step, and a subspan reaching past the end
            // would be undefined behaviour.
            r.acrescentar(std::span(fluxo).subspan(i, std::min(passo, fluxo.size() - i)));
            // proximo has three outcomes: an error, a value with no frame in it because bytes are
            // still lacking, or a frame. The loop stops on the first two, and an error then shows
            // up as a wrong count below.
            for (auto q = r.proximo(); q && *q; q = r.proximo())
                quadros.push_back(std::move(**q));
        }
        ASSERT_EQ(quadros.size(), 2u);
        EXPECT_EQ(quadros[0].tipo, TipoQuadro::lista);
        EXPECT_EQ(lerLista(quadros[0].corpo).value().at(0).Serie, "e");
        EXPECT_EQ(quadros[1].tipo, TipoQuadro::cancelar);
        EXPECT_TRUE(quadros[1].corpo.empty());
    }
}

TEST(ProtocoloLeitores, CabecalhoForaDosLimitesEhRecusado) {
    // In the second case the length is 0x800002, or 8388610; less the type byte, that is a body of
    // 8388609 bytes, one more than 8 MiB.
    const std::vector<std::uint8_t> casos[] = {
        bytes({0, 0, 0, 0, 1}),     // no room even for the type
        bytes({2, 0, 0x80, 0, 2}),  // a body over the largest one
        bytes({0xff, 0xff, 0xff, 0xff, 2}),
        bytes({1, 0, 0, 0, 0}),  // types that do not exist
        bytes({1, 0, 0, 0, 6}),
        bytes({1, 0, 0, 0, 20}),
    };
    for (const auto& c : casos) {
        Remontador r;
        r.acrescentar(c);
        auto q = r.proximo();
        // Just the header was given, so the refusal must come from it alone; waiting for the
        // announced body would give a value without a frame, which fails here.
        EXPECT_FALSE(q.has_value()) << testing::PrintToString(c);
    }
}

TEST(ProtocoloLeitores, CorposForaDosLimitesSaoRecusados) {
    const Amostra boa{{2, 2, {1, 2, 3, 4}}, 500, 1, {}};
    // Works on a copy, so one case's change does not reach the next.
    auto amostraCom = [&](auto mudar) {
        Amostra a = boa;
        mudar(a);
        return corpoAmostra(a);
    };
    struct Caso {
        const char* nome;
        std::vector<std::uint8_t> corpo;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. They drop the decoded value so that readers with different results share one
        // signature.
        nucleo::Status (*ler)(std::span<const std::uint8_t>);
    };
    auto amostra = [](std::span<const std::uint8_t> c) -> nucleo::Status {
        auto r = lerAmostra(c);
        if (!r) return nucleo::falha(r.error());
        return {};
    };
    auto lista = [](std::span<const std::uint8_t> c) -> nucleo::Status {
        auto r = lerLista(c);
        if (!r) return nucleo::falha(r.error());
        return {};
    };
    auto falha = [](std::span<const std::uint8_t> c) -> nucleo::Status {
        auto r = lerFalha(c);
        if (!r) return nucleo::falha(r.error());
        return {};
    };
    std::vector<std::uint8_t> cortada = corpoAmostra(boa);
    cortada.pop_back();
    // A complete sample followed by one more byte: the reader must use up the whole body, not
    // merely find enough in it.
    std::vector<std::uint8_t> sobrando = corpoAmostra(boa);
    sobrando.push_back(0);
    std::vector<std::uint8_t> falhaDeTipoDesconhecido =
        corpoFalha(nucleo::Erro::comCarga("x", FalhaLeitor{TipoFalha::outra, "", "", 0}));
    // Index 6: four bytes of message length, one for "x" and one for the marker, which leads to
    // the byte of the failure type.
    falhaDeTipoDesconhecido[4 + 1 + 1] = 200;  // after the message "x" and the marker
    // The bytes 1, 1, 0, 0 under "leitores demais" are a count of 257 with no reader after it.
    const Caso casos[] = {
        {"amostra cortada", cortada, amostra},
        {"bytes sobrando", sobrando, amostra},
        {"pixels a menos", amostraCom([](Amostra& a) { a.Imagem.pixels.pop_back(); }), amostra},
        {"largura zero", amostraCom([](Amostra& a) {
             // No pixels agrees with 0 × 2, so the zero width is the only reason left to refuse
             // it.
             a.Imagem = {0, 2, {}};
         }),
         amostra},
        {"lado enorme", amostraCom([](Amostra& a) {
             // 5000 × 1 matches the 5000 pixels given, so the refusal can only come from the
             // length of the side.
             a.Imagem = {5000, 1, std::vector<std::uint8_t>(5000)};
         }),
         amostra},
        {"resolução NaN", amostraCom([](Amostra& a) { a.DPI = std::nan(""); }), amostra},
        {"resolução zero", amostraCom([](Amostra& a) { a.DPI = 0; }), amostra},
        {"leitores demais", bytes({0x01, 0x01, 0, 0}), lista},
        {"texto longo demais", bytes({1, 0, 0, 0, 1, 0, 0, 0x10, 0}), lista},
        {"falha sem mensagem", corpoFalha(nucleo::Erro("")), falha},
        {"tipo de falha desconhecido", falhaDeTipoDesconhecido, falha},
    };
    for (const Caso& c : casos) {
        auto r = c.ler(c.corpo);
        // Fatal because the next line reads the error, which exists only when the body was
        // refused.
        ASSERT_FALSE(r.has_value()) << c.nome;
        EXPECT_TRUE(r.error().mensagem().starts_with("resposta fora do protocolo: ")) << r.error().mensagem();
    }
}

}  // namespace
