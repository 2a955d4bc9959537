#include "hub/mensagem.hpp"

#include <boost/json.hpp>
#include <cmath>
#include <span>

#include "nucleo/formatacao.hpp"
#include "nucleo/json.hpp"
#include "nucleo/palavras.hpp"

namespace hub {
namespace {

// The text fields in key order, for reading and writing alike.
struct CampoTexto {
    const char* chave;
    std::string Mensagem::*campo;
};
constexpr CampoTexto camposAntesDoDPI[] = {
    {"token", &Mensagem::Token},
    {"pedido_id", &Mensagem::PedidoID},
    {"imagem_png", &Mensagem::ImagemPNG},
};
constexpr CampoTexto camposDepoisDoDPI[] = {
    {"codigo", &Mensagem::Codigo},
    {"nome_pc", &Mensagem::NomePC},
    {"ip_local", &Mensagem::IPLocal},
};

void escreverTextos(nucleo::EscritorJSON& e, const Mensagem& m, std::span<const CampoTexto> campos) {
    for (const auto& c : campos) {
        if (!(m.*c.campo).empty()) e.chave(c.chave).texto(m.*c.campo);
    }
}

// The field a key names, or null for keys the record has no text field for ("tipo" is read apart).
std::string Mensagem::*campoTexto(std::string_view chave) {
    for (const auto* lista : {&camposAntesDoDPI, &camposDepoisDoDPI}) {
        for (const auto& c : *lista) {
            if (chave == c.chave) return c.campo;
        }
    }
    return nullptr;
}

// The whole-number fields written after "dpi", around the reader's identity.
struct CampoInteiro {
    const char* chave;
    std::optional<int> Mensagem::*campo;
};
constexpr CampoInteiro camposDaNota[] = {
    {"qualidade", &Mensagem::Qualidade},
    {"minucias", &Mensagem::Minucias},
};
constexpr char chaveLeitor[] = "leitor";
constexpr char chaveQualidadeMinima[] = "qualidade_minima";

void escreverInteiro(nucleo::EscritorJSON& e, const char* chave, const std::optional<int>& valor) {
    if (valor) e.chave(chave).inteiro(*valor);
}

// The minimum a request asks for, as the record keeps it: none outside 0 to 100, the next whole grade
// for a fraction.
std::optional<int> minimoPedido(double valor) {
    if (!(valor >= 0 && valor <= 100)) return std::nullopt;
    return static_cast<int>(std::ceil(valor));
}

// The whole-number field a key names, or null.
std::optional<int> Mensagem::*campoInteiro(std::string_view chave) {
    for (const auto& c : camposDaNota) {
        if (chave == c.chave) return c.campo;
    }
    return nullptr;
}

// Each known type's word in "tipo".
constexpr nucleo::Palavra<TipoMensagem> palavrasDosTipos[] = {
    {TipoMensagem::ola, "ola"},           {TipoMensagem::parear, "parear"},
    {TipoMensagem::codigo, "codigo"},     {TipoMensagem::pareado, "pareado"},
    {TipoMensagem::capturar, "capturar"}, {TipoMensagem::captura, "captura"},
    {TipoMensagem::erro, "erro"},
};

std::string_view palavraDoTipo(const Mensagem& m) {
    return nucleo::palavraDe(palavrasDosTipos, m.Tipo).value_or(m.TipoDesconhecido);
}

void lerTipo(Mensagem& m, std::string_view palavra) {
    const auto tipo = nucleo::valorDe(palavrasDosTipos, palavra);
    m.Tipo = tipo.value_or(TipoMensagem::desconhecido);
    m.TipoDesconhecido = tipo ? std::string_view() : palavra;
}

}  // namespace

nucleo::Resultado<std::string> codificar(const Mensagem& m) {
    if (!std::isfinite(m.DPI))
        return nucleo::falha(nucleo::erroF("resolução %v não cabe na mensagem", m.DPI));
    nucleo::EscritorJSON e;
    e.abrirObjeto().chave("tipo").texto(palavraDoTipo(m));
    escreverTextos(e, m, camposAntesDoDPI);
    if (m.DPI != 0) e.chave("dpi").real(m.DPI);
    for (const auto& c : camposDaNota)
        escreverInteiro(e, c.chave, m.*c.campo);
    if (!m.Leitor.empty()) e.chave(chaveLeitor).texto(m.Leitor);
    escreverInteiro(e, chaveQualidadeMinima, m.QualidadeMinima);
    escreverTextos(e, m, camposDepoisDoDPI);
    e.fecharObjeto();
    return e.resultado() + "\n";
}

nucleo::Resultado<Mensagem> decodificar(std::string_view json) {
    const auto invalida = [](std::string_view motivo) {
        return nucleo::falha(nucleo::erroF("mensagem do servidor ilegível: %s", motivo));
    };
    boost::json::parse_options opcoes;
    opcoes.allow_invalid_utf8 = true;  // kept as received; written back as U+FFFD
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(json, ec, {}, opcoes);
    if (ec) return invalida(ec.message());
    const auto* objeto = v.if_object();
    if (objeto == nullptr) return invalida("não é um objeto JSON");

    Mensagem m;
    for (const auto& [chave, valor] : *objeto) {
        if (valor.is_null()) continue;
        if (chave == "dpi") {
            if (!valor.is_number()) return invalida("\"dpi\" não é um número");
            m.DPI = valor.to_number<double>();
        } else if (chave == chaveQualidadeMinima) {
            if (!valor.is_number()) return invalida("\"qualidade_minima\" não é um número");
            m.QualidadeMinima = minimoPedido(valor.to_number<double>());
        } else if (const auto inteiro = campoInteiro(chave); inteiro != nullptr) {
            boost::system::error_code exato;
            const int n = valor.is_number() ? valor.to_number<int>(exato) : 0;
            if (!valor.is_number() || exato)
                return invalida(nucleo::formatar("%q não é um número inteiro", std::string_view(chave)));
            m.*inteiro = n;
        } else if (chave == chaveLeitor) {
            const auto* s = valor.if_string();
            if (s == nullptr) return invalida("\"leitor\" não é um texto");
            m.Leitor = std::string(*s);
        } else if (const auto campo = campoTexto(chave); campo != nullptr || chave == "tipo") {
            const auto* s = valor.if_string();
            if (s == nullptr) return invalida(nucleo::formatar("%q não é um texto", std::string_view(chave)));
            if (campo != nullptr)
                m.*campo = std::string(*s);
            else
                lerTipo(m, std::string_view(s->data(), s->size()));
        }
    }
    return m;
}

}  // namespace hub
