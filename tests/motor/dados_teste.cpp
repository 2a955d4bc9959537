/*
 * Loads images, reference templates and serialised engine data into forms the tests can compare. A
 * Gravador given to an extraction as its sink keeps the bytes of each key, and the matrix,
 * skeleton and minutia readers then decode such bytes through Leitor, a cursor that takes values
 * in order. Files come in through lerArquivo and lerLinhas, which throw when a file does not open,
 * whereas extrairPng returns no template for an image it cannot use.
 */
#include "dados_teste.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "motor/trabalhadores.hpp"
#include "plataforma/png.hpp"

namespace motor::teste {

namespace {

// Holds a view, not a copy, so the bytes must outlive the reader. Values are taken in the
// machine's own byte order.
class Leitor {
  public:
    explicit Leitor(std::span<const std::byte> d) : d_(d) {}
    template <class T>
    T ler() {
        // Reading up to the exact end is allowed: of 8 bytes, two int32 values can be read and a
        // third throws.
        if (pos_ + sizeof(T) > d_.size()) throw std::runtime_error("dados curtos demais");
        T v;
        // Values lie packed at any offset, so they are copied out instead of being read through a
        // cast pointer that could be misaligned.
        std::memcpy(&v, d_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

  private:
    std::span<const std::byte> d_;
    std::size_t pos_ = 0;
};

// T is the stored cell type. The layout is two int32 sizes and then the cells, so a 3x2 matrix of
// doubles takes 8 + 48 = 56 bytes. Bytes after the last cell are not looked at.
template <class T>
ResumoMatriz resumir(std::span<const std::byte> dados) {
    Leitor l(dados);
    ResumoMatriz r;
    r.largura = l.ler<std::int32_t>();
    r.altura = l.ler<std::int32_t>();
    for (long i = 0; i < static_cast<long>(r.largura) * r.altura; ++i)
        r.soma += static_cast<double>(l.ler<T>());
    return r;
}

}  // namespace

std::optional<std::filesystem::path> dadosCompartilhados() {
    const char* v = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    // Unset, empty and not a folder all count as absent, which makes the tests that need the data
    // skip.
    if (v == nullptr || *v == '\0' || !std::filesystem::is_directory(v)) return std::nullopt;
    return std::filesystem::path(v);
}

std::optional<ModeloDigital> extrairPng(const std::filesystem::path& png, double dpi, int largura, int altura,
                                        ReservaTrabalho& reserva) {
    const auto cinza = plataforma::decodificarPNG(lerArquivo(png));
    // The size is checked before extraction, so a wrong image is not mistaken for a difference in
    // templates.
    if (!cinza || cinza->largura != largura || cinza->altura != altura) return std::nullopt;
    const auto imagem = criarImagem(cinza->largura, cinza->altura, cinza->pixels, dpi);
    if (!imagem) return std::nullopt;
    Trabalhadores sozinho(1);
    semTransparencia nada;
    auto modelo = extrairModelo(*imagem, nada, sozinho, reserva);
    if (!modelo) return std::nullopt;
    // Moved because the result wraps the template in another type; a plain return of *modelo would
    // copy the minutiae.
    return std::move(*modelo);
}

std::vector<std::uint8_t> lerArquivo(const std::filesystem::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw std::runtime_error("não abriu " + caminho.string());
    // Stream buffer iterators deliver each byte, including those that formatted reading would skip
    // as white space.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lerLinhas(const std::filesystem::path& caminho) {
    std::ifstream f(caminho);
    if (!f) throw std::runtime_error("não abriu " + caminho.string());
    std::vector<std::string> linhas;
    for (std::string l; std::getline(f, l);) {
        // Files with CRLF line ends give the same lines as files with LF.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linhas.push_back(l);
    }
    return linhas;
}

std::vector<std::uint8_t> cinzaDoVetor(const std::filesystem::path& pasta, const std::string& nome) {
    if (nome != "mosaic") return lerArquivo(pasta / nome);
    const std::vector<std::uint8_t> partes[] = {lerArquivo(pasta / "probe-png.dat"),
                                                lerArquivo(pasta / "matching-png.dat"),
                                                lerArquivo(pasta / "nonmatching-png.dat")};
    const int w = 388, h = 374;
    // Each entry is an index into partes, by row and then column: 0 and 1 on top, 2 and 0 below.
    const int quadrante[2][2] = {{0, 1}, {2, 0}};
    std::vector<std::uint8_t> m(static_cast<std::size_t>(4 * w * h));
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const auto& p = partes[quadrante[qy][qx]];
            // Rows of the mosaic are 2 * 388 = 776 pixels wide, so the lower right quadrant starts
            // at 374 * 776 + 388 = 290612. Each part must hold at least 388 * 374 = 145112 bytes,
            // which the copy does not check.
            for (int y = 0; y < h; ++y)
                std::copy_n(p.begin() + y * w, w, m.begin() + (qy * h + y) * 2 * w + qx * w);
        }
    }
    return m;
}

std::vector<ModeloReferencia> lerModelos(const std::filesystem::path& arquivo) {
    std::vector<ModeloReferencia> modelos;
    for (const std::string& linha : lerLinhas(arquivo)) {
        std::istringstream in(linha);
        if (linha.starts_with("template ")) {
            std::string palavra, nome, largura, altura;
            in >> palavra >> palavra >> nome >> largura >> altura;
            // The size fields carry a label of 6 and 7 characters before the number, which is cut
            // off before conversion.
            modelos.push_back({nome, std::stoi(largura.substr(6)), std::stoi(altura.substr(7)), {}});
            continue;
        }
        MinuciaInterna m{};
        std::string bits, decimal, tipo;
        // Lines with fewer than five fields, and those before the first template header, are
        // passed over. The decimal field is read only to reach the type after it.
        if (modelos.empty() || !(in >> m.posicao.x >> m.posicao.y >> bits >> decimal >> tipo)) continue;
        // The direction is rebuilt from its hexadecimal bits, so no rounding of a decimal text
        // comes in: 3f800000 gives exactly 1.0.
        const std::uint32_t b = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16));
        std::memcpy(&m.direcao, &b, sizeof b);
        m.tipo = tipo == "B" ? TipoMinucia::bifurcacao : TipoMinucia::terminacao;
        modelos.back().minucias.push_back(m);
    }
    return modelos;
}

nucleo::Status Gravador::Accept(std::string_view chave, std::string_view, std::span<const std::byte> dados) {
    // The bytes are copied so that they remain after the call; a repeated key replaces the earlier
    // data.
    dados_[std::string(chave)] = {dados.begin(), dados.end()};
    return {};
}

const std::vector<std::byte>& Gravador::operator[](const std::string& chave) const {
    const auto it = dados_.find(chave);
    // An unknown key throws, where the map's own operator[] would insert an empty entry and hide
    // the mistake.
    if (it == dados_.end()) throw std::runtime_error("chave não publicada: " + chave);
    return it->second;
}

ResumoMatriz resumirMatrizReal(std::span<const std::byte> dados) {
    return resumir<double>(dados);
}
// Boolean cells take one byte each, so with cells of 0 and 1 the sum is the number of true cells.
ResumoMatriz resumirMatrizBool(std::span<const std::byte> dados) {
    return resumir<std::uint8_t>(dados);
}

// The node count is the leading int32; the nodes themselves are not decoded.
int contarNos(std::span<const std::byte> esqueleto) {
    Leitor l(esqueleto);
    return l.ler<std::int32_t>();
}

std::vector<MinuciaInterna> lerMinucias(std::span<const std::byte> dados) {
    Leitor l(dados);
    // After the int32 count, each minutia takes 4 + 4 + 4 + 1 = 13 bytes without padding, so the
    // fields are read one by one in this order. Two minutiae make 30 bytes.
    std::vector<MinuciaInterna> m(static_cast<std::size_t>(l.ler<std::int32_t>()));
    for (MinuciaInterna& x : m) {
        x.posicao.x = l.ler<std::int32_t>();
        x.posicao.y = l.ler<std::int32_t>();
        x.direcao = l.ler<float>();
        x.tipo = static_cast<TipoMinucia>(l.ler<std::uint8_t>());
    }
    return m;
}

}  // namespace motor::teste
