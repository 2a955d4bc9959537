/*
 * Parses JSON text into the status record and the diagnostic checks, using one table for each kind
 * of record. A table pairs a key with a function that checks the value's type and writes it
 * through a reference into the record; preencher walks the object's members and applies the
 * matching entries. The record must therefore stay alive while its table is in use. The first
 * failure stops the reading and the partly filled record is dropped, so a caller gets a complete
 * result or an error.
 */
#include "agente/api/registros_json.hpp"

#include <boost/json.hpp>
#include <functional>
#include <map>

#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"

namespace agente {
namespace {

namespace json = boost::json;

nucleo::Erro invalido(std::string_view porque) {
    return nucleo::erroF("resposta do serviço do conector em formato inesperado: %s", porque);
}

nucleo::Resultado<json::value> analisar(std::string_view texto) {
    boost::system::error_code ec;
    // The overload with an error code reports bad syntax through `ec` instead of throwing. Empty
    // text and extra characters after the value count as errors too.
    json::value v = json::parse(texto, ec);
    if (ec) return nucleo::falha(invalido(ec.message()));
    return v;
}

// Stores one member's value into a field, or fails when its type is wrong.
using Campo = std::function<nucleo::Status(const json::value&)>;

Campo texto(std::string& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        if (!v.is_string()) return nucleo::falha(invalido("texto esperado"));
        destino = std::string(v.as_string());
        return {};
    };
}

Campo booleano(bool& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        if (!v.is_bool()) return nucleo::falha(invalido("booleano esperado"));
        destino = v.as_bool();
        return {};
    };
}

Campo inteiro(std::int64_t& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        // A number written with a fraction, such as 3.0, is parsed as a double and refused here.
        if (!v.is_int64() && !v.is_uint64()) return nucleo::falha(invalido("número inteiro esperado"));
        destino = v.to_number<std::int64_t>();
        return {};
    };
}

Campo inteiroOpcional(std::optional<std::int64_t>& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        // Read into a local first, so the optional gets a value only after the type check; an
        // absent value stays distinct from 0.
        std::int64_t n = 0;
        if (auto r = inteiro(n)(v); !r) return r;
        destino = n;
        return {};
    };
}

// Takes the whole record instead of one field, because lerSituacao works on the record.
Campo situacao(Estado& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        std::string palavra;
        if (auto r = texto(palavra)(v); !r) return r;
        lerSituacao(destino, palavra);
        return {};
    };
}

Campo instante(std::optional<nucleo::Instante>& destino) {
    return [&destino](const json::value& v) -> nucleo::Status {
        // A value that is not a string and a string that is no valid date both end as nullopt, and
        // so give the same error.
        const auto t = v.is_string() ? nucleo::lerRFC3339(v.as_string()) : std::nullopt;
        if (!t) return nucleo::falha(invalido("data e hora RFC 3339 esperada"));
        destino = *t;
        return {};
    };
}

// Fills the fields named in `campos` from an object's members.
nucleo::Status preencher(const json::value& v, const std::map<std::string_view, Campo>& campos) {
    if (!v.is_object()) return nucleo::falha(invalido("objeto esperado"));
    // The walk follows the document, not the table: an unknown key finds no entry, and a missing
    // key triggers nothing.
    for (const auto& membro : v.as_object()) {
        // Skipped before the type check, so "qualidade": null leaves the optional empty instead of
        // failing as a non-integer.
        if (membro.value().is_null()) continue;
        for (const auto& [nome, campo] : campos) {
            // The loop over the table goes on after a match. If the object holds both "codigo" and
            // "Codigo", each is written to the same field and the later one stays.
            if (!nucleo::igualSemCaixa(nome, membro.key())) continue;
            if (auto r = campo(membro.value()); !r) return r;
        }
    }
    return {};
}

// Serves both the single check and the list. A null in place of the object fails, since only null
// members are skipped.
nucleo::Resultado<Verificacao> verificacaoDe(const json::value& v) {
    Verificacao r;
    if (auto s = preencher(v, {{"Nome", texto(r.Nome)},
                               {"OK", booleano(r.OK)},
                               {"Aviso", booleano(r.Aviso)},
                               {"Detalhe", texto(r.Detalhe)},
                               {"Solucao", texto(r.Solucao)}});
        !s)
        return nucleo::falha(s.error());
    return r;
}

}  // namespace

nucleo::Resultado<Estado> lerEstadoJSON(std::string_view conteudo) {
    const auto v = analisar(conteudo);
    if (!v) return nucleo::falha(v.error());
    Estado e;
    if (auto s = preencher(*v, {{"situacao", situacao(e)},
                                {"detalhe", texto(e.Detalhe)},
                                {"codigo", texto(e.Codigo)},
                                {"servidor", texto(e.Servidor)},
                                {"desde", instante(e.Desde)},
                                {"leituras", inteiro(e.Leituras)},
                                {"ultima_leitura", instante(e.UltimaLeitura)},
                                {"ultimo_erro_leitura", texto(e.UltimoErroLeitura)},
                                {"versao", texto(e.Versao)},
                                {"leitor", texto(e.Leitor)},
                                {"qualidade", inteiroOpcional(e.Qualidade)},
                                {"minucias", inteiroOpcional(e.Minucias)},
                                {"classificacao", texto(e.Classificacao)}});
        !s)
        return nucleo::falha(s.error());
    return e;
}

nucleo::Resultado<Verificacao> lerVerificacaoJSON(std::string_view conteudo) {
    const auto v = analisar(conteudo);
    if (!v) return nucleo::falha(v.error());
    return verificacaoDe(*v);
}

nucleo::Resultado<std::vector<Verificacao>> lerVerificacoesJSON(std::string_view conteudo) {
    const auto v = analisar(conteudo);
    if (!v) return nucleo::falha(v.error());
    std::vector<Verificacao> lista;
    // A null counts as an empty list, and an empty array gives the same result.
    if (v->is_null()) return lista;
    if (!v->is_array()) return nucleo::falha(invalido("lista esperada"));
    for (const auto& item : v->as_array()) {
        auto r = verificacaoDe(item);
        // One bad item fails the whole list: with the seventh of ten checks malformed, the six
        // already read are dropped.
        if (!r) return nucleo::falha(r.error());
        lista.push_back(std::move(*r));
    }
    return lista;
}

}  // namespace agente
