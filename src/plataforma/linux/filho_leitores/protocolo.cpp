/*
 * Turns frames and their bodies into bytes and back. Each corpo function appends fields through
 * Escrita, and its ler partner takes them through Leitura in the same order, because nothing on
 * the wire names a field; a change to one needs the same change in the other. Received bytes pile
 * up in Remontador, which cuts out whole frames after checking length and type, and the body is
 * decoded separately. A reading error stays inside Leitura until concluir turns it into the
 * result.
 */
#include "plataforma/linux/filho_leitores/protocolo.hpp"

#include <bit>
#include <cstring>
#include <string>

#include "nucleo/formatacao.hpp"

namespace plataforma::filho {
namespace {

nucleo::Erro foraDoProtocolo(const std::string& oQue) {
    return nucleo::Erro("resposta fora do protocolo: " + oQue);
}

class Escrita {
  public:
    Escrita& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Escrita& u32(std::uint32_t v) {
        // Shifting instead of copying memory keeps the byte order independent of the machine:
        // 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Escrita& u64(std::uint64_t v) {
        return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32));
    }
    Escrita& real(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
    Escrita& bytes(std::span<const std::uint8_t> b) {
        u32(static_cast<std::uint32_t>(b.size()));
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    Escrita& texto(const std::string& s) {
        return bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    }
    std::vector<std::uint8_t> fim() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Reads a body front to back; the first value missing or out of its limits leaves the reader failed,
// and every later read gives zeros, so that a body is decoded whole and judged once at the end.
class Leitura {
  public:
    explicit Leitura(std::span<const std::uint8_t> corpo) : resto_(corpo) {}

    std::uint8_t u8() {
        const auto b = tomar(1);
        return b.empty() ? 0 : b[0];
    }
    std::uint32_t u32() {
        const auto b = tomar(4);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            v |= std::uint32_t{b[i]} << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        // The low half is read in a statement of its own because the operands of | have no fixed
        // evaluation order, and swapped reads would swap the halves.
        const std::uint64_t baixo = u32();
        return baixo | (std::uint64_t{u32()} << 32);
    }
    double real() { return std::bit_cast<double>(u64()); }
    std::vector<std::uint8_t> bytes(std::size_t limite) {
        const std::uint32_t n = u32();
        // The announced length is judged before anything is taken, so it cannot size an allocation
        // by itself; tomar then also holds it to the bytes present.
        if (n > limite) {
            falhar(nucleo::formatar("um campo de %d bytes passa do limite de %d", n, limite));
            return {};
        }
        const auto b = tomar(n);
        return {b.begin(), b.end()};
    }
    std::string texto() {
        const auto b = bytes(kMaiorTexto);
        return {b.begin(), b.end()};
    }
    // Counts that bound a list: refused above `limite` before anything is reserved for them.
    std::uint32_t contagem(std::size_t limite) {
        const std::uint32_t n = u32();
        if (n > limite) falhar(nucleo::formatar("%d itens passam do limite de %d", n, limite));
        return ok() ? n : 0;
    }
    void falhar(std::string porque) {
        // The first reason is kept, as later ones are only consequences; emptying the rest makes
        // each later read of one byte or more fail too.
        if (!erro_) erro_ = std::move(porque);
        resto_ = {};
    }
    bool ok() const { return !erro_; }

    // The decoded value, or why the body is not one; bytes left over count as a fault.
    template <class T>
    nucleo::Resultado<T> concluir(T valor, const char* oQue) {
        if (!erro_ && !resto_.empty()) erro_ = nucleo::formatar("%d bytes sobrando", resto_.size());
        if (erro_) return nucleo::falha(foraDoProtocolo(nucleo::formatar("%s: %s", oQue, *erro_)));
        return valor;
    }

  private:
    // Returns a view into the caller's body, not a copy, so that body must outlive the reader.
    // Taking 0 bytes succeeds with an empty view, even at the end.
    std::span<const std::uint8_t> tomar(std::size_t n) {
        if (n > resto_.size()) {
            falhar("o corpo terminou antes do fim");
            return {};
        }
        auto b = resto_.first(n);
        resto_ = resto_.subspan(n);
        return b;
    }
    std::span<const std::uint8_t> resto_;
    std::optional<std::string> erro_;
};

bool tipoConhecido(std::uint8_t t) {
    // Two ranges, 1 to 5 and 16 to 19, with the gap refused. A type added after falha or cancelar
    // needs its range widened here, or proximo rejects its frames.
    return (t >= static_cast<std::uint8_t>(TipoQuadro::pronto) &&
            t <= static_cast<std::uint8_t>(TipoQuadro::falha)) ||
           (t >= static_cast<std::uint8_t>(TipoQuadro::listar) &&
            t <= static_cast<std::uint8_t>(TipoQuadro::cancelar));
}

void escreverLeitor(Escrita& e, const Leitor& l) {
    e.u32(l.ID).texto(l.Fabricante).texto(l.Modelo).texto(l.Descricao).texto(l.Instancia).texto(l.Serie);
}

Leitor lerLeitor(Leitura& l) {
    Leitor r;
    r.ID = l.u32();
    r.Fabricante = l.texto();
    r.Modelo = l.texto();
    r.Descricao = l.texto();
    r.Instancia = l.texto();
    r.Serie = l.texto();
    return r;
}

}  // namespace

std::vector<std::uint8_t> serializar(const Quadro& quadro) {
    Escrita e;
    // The length counts the type byte but not itself: a 4-byte version body gives 05 00 00 00,
    // then the type 01, then the body, 9 bytes in all.
    e.u32(static_cast<std::uint32_t>(quadro.corpo.size() + 1)).u8(static_cast<std::uint8_t>(quadro.tipo));
    std::vector<std::uint8_t> r = e.fim();
    r.insert(r.end(), quadro.corpo.begin(), quadro.corpo.end());
    return r;
}

void Remontador::acrescentar(std::span<const std::uint8_t> bytes) {
    pendente_.insert(pendente_.end(), bytes.begin(), bytes.end());
}

// Peeks at the 5-byte header and removes nothing until the frame is whole, so an incomplete frame
// is parsed afresh on the next call and a refused one yields the same error again.
nucleo::Resultado<std::optional<Quadro>> Remontador::proximo() {
    if (pendente_.size() < 5) return std::nullopt;
    Leitura cabecalho{std::span<const std::uint8_t>(pendente_).first(5)};
    const std::uint32_t tamanho = cabecalho.u32();
    const std::uint8_t tipo = cabecalho.u8();
    // Refused on the header alone, before its body is waited for, so an announced length cannot
    // keep the buffer growing without bound. Zero is invalid because the type byte is counted.
    if (tamanho == 0 || tamanho - 1 > kMaiorCorpo)
        return nucleo::falha(foraDoProtocolo(nucleo::formatar("um quadro de %d bytes", tamanho)));
    if (!tipoConhecido(tipo))
        return nucleo::falha(foraDoProtocolo(nucleo::formatar("quadro do tipo %d", tipo)));
    if (pendente_.size() - 4 < tamanho) return std::nullopt;
    // With tamanho 5 the body is offsets 5 to 8, four bytes, and 9 bytes leave the buffer; what
    // follows belongs to the next frame and stays.
    Quadro q{static_cast<TipoQuadro>(tipo), {pendente_.begin() + 5, pendente_.begin() + 4 + tamanho}};
    pendente_.erase(pendente_.begin(), pendente_.begin() + 4 + tamanho);
    return q;
}

std::vector<std::uint8_t> corpoVersao(std::uint32_t versao) {
    return Escrita().u32(versao).fim();
}

nucleo::Resultado<std::uint32_t> lerVersao(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    const std::uint32_t v = l.u32();
    return l.concluir(v, "versão");
}

std::vector<std::uint8_t> corpoFoco(Foco foco) {
    return Escrita().u8(foco == Foco::servico ? 1 : 0).fim();
}

nucleo::Resultado<Foco> lerFoco(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    const std::uint8_t f = l.u8();
    if (f > 1) l.falhar(nucleo::formatar("foco %d", f));
    return l.concluir(f == 1 ? Foco::servico : Foco::janela, "foco");
}

std::vector<std::uint8_t> corpoLista(const std::vector<Leitor>& leitores) {
    Escrita e;
    e.u32(static_cast<std::uint32_t>(leitores.size()));
    for (const Leitor& l : leitores)
        escreverLeitor(e, l);
    return e.fim();
}

nucleo::Resultado<std::vector<Leitor>> lerLista(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    std::vector<Leitor> r;
    // The count is read once, in the initializer; 300 exceeds the limit and gives no turns.
    // Testing ok stops at the first broken reader instead of adding blank ones up to the count.
    for (std::uint32_t i = 0, n = l.contagem(kMaisLeitores); i < n && l.ok(); ++i)
        r.push_back(lerLeitor(l));
    return l.concluir(std::move(r), "lista de leitores");
}

std::vector<std::uint8_t> corpoAcesso(const AcessoImagemPura& acesso) {
    Escrita e;
    e.texto(acesso.Detalhe).u32(static_cast<std::uint32_t>(acesso.Leitores));
    e.u32(static_cast<std::uint32_t>(acesso.Recusas.size()));
    for (const RecusaDeImagem& r : acesso.Recusas)
        e.texto(r.Motivo).texto(r.Dica).u8(r.Certa ? 1 : 0);
    return e.fim();
}

nucleo::Resultado<AcessoImagemPura> lerAcesso(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    AcessoImagemPura a;
    a.Detalhe = l.texto();
    a.Leitores = l.contagem(kMaisLeitores);
    for (std::uint32_t i = 0, n = l.contagem(kMaisLeitores); i < n && l.ok(); ++i) {
        RecusaDeImagem r;
        r.Motivo = l.texto();
        r.Dica = l.texto();
        r.Certa = l.u8() != 0;
        a.Recusas.push_back(std::move(r));
    }
    return l.concluir(std::move(a), "acesso aos leitores");
}

std::vector<std::uint8_t> corpoAmostra(const Amostra& amostra) {
    Escrita e;
    e.u32(static_cast<std::uint32_t>(amostra.Imagem.largura))
        .u32(static_cast<std::uint32_t>(amostra.Imagem.altura));
    e.bytes(amostra.Imagem.pixels).real(amostra.DPI).u32(amostra.Leitor).bytes(amostra.Registro);
    return e.fim();
}

nucleo::Resultado<Amostra> lerAmostra(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    Amostra a;
    const std::uint32_t largura = l.u32();
    const std::uint32_t altura = l.u32();
    if (largura == 0 || altura == 0 || largura > kMaiorLado || altura > kMaiorLado)
        l.falhar(nucleo::formatar("imagem de %d × %d", largura, altura));
    a.Imagem = {static_cast<int>(largura), static_cast<int>(altura), l.bytes(kMaiorCorpo)};
    // One byte per pixel, so 256 × 360 needs exactly 92160. The sides were bounded above, so the
    // product is at most 4096 × 4096 and cannot overflow.
    if (l.ok() && a.Imagem.pixels.size() != std::size_t{largura} * altura)
        l.falhar(
            nucleo::formatar("%d pixels numa imagem de %d × %d", a.Imagem.pixels.size(), largura, altura));
    a.DPI = l.real();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // along with infinity, zero and negatives.
    if (l.ok() && !(a.DPI > 0 && a.DPI < 100000)) l.falhar(nucleo::formatar("resolução de %v DPI", a.DPI));
    a.Leitor = l.u32();
    a.Registro = l.bytes(kMaiorCorpo);
    return l.concluir(std::move(a), "amostra");
}

std::vector<std::uint8_t> corpoFalha(const nucleo::Erro& erro) {
    Escrita e;
    e.texto(erro.mensagem());
    const FalhaLeitor* f = erro.procurar<FalhaLeitor>();
    e.u8(f != nullptr ? 1 : 0);
    if (f != nullptr) e.u8(static_cast<std::uint8_t>(f->Tipo)).texto(f->Dica).texto(f->Origem).u32(f->Codigo);
    return e.fim();
}

// Two levels of error: the value is the failure the other side reported, while a failed result
// means the body itself could not be decoded.
nucleo::Resultado<nucleo::Erro> lerFalha(std::span<const std::uint8_t> corpo) {
    Leitura l(corpo);
    std::string mensagem = l.texto();
    if (l.ok() && mensagem.empty()) l.falhar("falha sem mensagem");
    const std::uint8_t temFalha = l.u8();
    if (temFalha > 1) l.falhar(nucleo::formatar("marcador %d", temFalha));
    // Also the way out for a marker above 1, where the failure just noted makes concluir discard
    // the message.
    if (temFalha != 1) return l.concluir(nucleo::Erro(std::move(mensagem)), "falha");
    FalhaLeitor f;
    const std::uint8_t tipo = l.u8();
    // The bound is outra, so a kind placed after it in the enum would be refused here.
    if (tipo > static_cast<std::uint8_t>(TipoFalha::outra))
        l.falhar(nucleo::formatar("tipo de falha %d", tipo));
    f.Tipo = static_cast<TipoFalha>(tipo);
    f.Dica = l.texto();
    f.Origem = l.texto();
    f.Codigo = l.u32();
    return l.concluir(nucleo::Erro::comCarga(std::move(mensagem), std::move(f)), "falha");
}

}  // namespace plataforma::filho
