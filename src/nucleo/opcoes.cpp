#include "nucleo/opcoes.hpp"

#include <charconv>
#include <cmath>

#include "nucleo/formatacao.hpp"
#include "nucleo/numeros.hpp"

namespace nucleo {
namespace {

std::optional<bool> lerBooleano(const std::string& s) {
    for (const char* v : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (s == v) return true;
    }
    for (const char* v : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (s == v) return false;
    }
    return std::nullopt;
}

// The reason a text is not a real number, or nothing when it is one.
std::optional<std::string> lerReal(const std::string& s, double& destino) {
    std::string_view v(s);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+' || (s.front() == '+' && v.front() == '-')) return "parse error";
    double d = 0;
    const auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec == std::errc::result_out_of_range) return "value out of range";
    if (ec != std::errc() || fim != v.data() + v.size()) return "parse error";
    destino = d;
    return std::nullopt;
}

}  // namespace

const Erro& errAjudaPedida() {
    static const Erro e("flag: help requested");
    return e;
}

ConjuntoOpcoes::Opcao& ConjuntoOpcoes::definir(const std::string& nome, Tipo tipo, std::string ajuda,
                                               std::string textoPadrao, bool padraoVazio) {
    Opcao& o = opcoes_[nome];
    o.tipo = tipo;
    o.ajuda = std::move(ajuda);
    o.textoPadrao = std::move(textoPadrao);
    o.padraoVazio = padraoVazio;
    return o;
}

std::string& ConjuntoOpcoes::texto(const std::string& nome, std::string padrao, std::string ajuda) {
    Opcao& o = definir(nome, Tipo::texto, std::move(ajuda), padrao, padrao.empty());
    o.valorTexto = std::move(padrao);
    return o.valorTexto;
}

bool& ConjuntoOpcoes::sinalizador(const std::string& nome, bool padrao, std::string ajuda) {
    Opcao& o = definir(nome, Tipo::sinalizador, std::move(ajuda), padrao ? "true" : "false", !padrao);
    o.valorSinal = padrao;
    return o.valorSinal;
}

double& ConjuntoOpcoes::real(const std::string& nome, double padrao, std::string ajuda) {
    Opcao& o = definir(nome, Tipo::real, std::move(ajuda), textoRealCurto(padrao), padrao == 0);
    o.valorReal = padrao;
    return o.valorReal;
}

void ConjuntoOpcoes::imprimirUso() const {
    std::string r = nome_.empty() ? "Usage:\n" : "Usage of " + nome_ + ":\n";
    for (const auto& [nome, o] : opcoes_) {
        std::string linha = "  -" + nome;
        if (o.tipo == Tipo::texto) linha += " string";
        if (o.tipo == Tipo::real) linha += " float";
        linha += linha.size() <= 4 ? "\t" : "\n    \t";
        for (char c : o.ajuda)
            linha += c == '\n' ? std::string("\n    \t") : std::string(1, c);
        if (!o.padraoVazio) {
            linha += " (default " + (o.tipo == Tipo::texto ? citar(o.textoPadrao) : o.textoPadrao) + ")";
        }
        r += linha + "\n";
    }
    saida_ << r << std::flush;
}

Status ConjuntoOpcoes::falhar(std::string mensagem) const {
    saida_ << mensagem << "\n";
    imprimirUso();
    return falha(Erro(std::move(mensagem)));
}

Status ConjuntoOpcoes::atribuir(const std::string& nome, Opcao& o, const std::string& valor) const {
    o.dada = true;
    switch (o.tipo) {
        case Tipo::sinalizador: {
            const auto b = lerBooleano(valor);
            if (!b) {
                return falhar(formatar(
                    "invalid boolean value %q for -%s: strconv.ParseBool: parsing %q: invalid syntax", valor,
                    nome, valor));
            }
            o.valorSinal = *b;
            return {};
        }
        case Tipo::real:
            if (auto motivo = lerReal(valor, o.valorReal)) {
                return falhar(formatar("invalid value %q for flag -%s: %s", valor, nome, *motivo));
            }
            return {};
        case Tipo::texto:
            o.valorTexto = valor;
            return {};
    }
    return {};
}

bool ConjuntoOpcoes::foiDada(const std::string& nome) const {
    const auto it = opcoes_.find(nome);
    return it != opcoes_.end() && it->second.dada;
}

Status ConjuntoOpcoes::analisar(const std::vector<std::string>& args) {
    size_t i = 0;
    restantes_.clear();
    while (i < args.size()) {
        const std::string& s = args[i];
        if (s.size() < 2 || s[0] != '-') break;
        size_t hifens = 1;
        if (s[1] == '-') {
            hifens = 2;
            if (s.size() == 2) {
                ++i;
                break;
            }
        }
        std::string nome = s.substr(hifens);
        if (nome.empty() || nome[0] == '-' || nome[0] == '=') return falhar("bad flag syntax: " + s);
        ++i;
        std::optional<std::string> valor;
        if (const size_t igual = nome.find('=', 1); igual != std::string::npos) {
            valor = nome.substr(igual + 1);
            nome.resize(igual);
        }
        auto it = opcoes_.find(nome);
        if (it == opcoes_.end()) {
            if (nome == "help" || nome == "h") {
                imprimirUso();
                return falha(errAjudaPedida());
            }
            return falhar("flag provided but not defined: -" + nome);
        }
        Opcao& o = it->second;
        if (o.tipo == Tipo::sinalizador) {
            if (auto r = atribuir(nome, o, valor.value_or("true")); !r) return r;
            continue;
        }
        if (!valor && i < args.size()) valor = args[i++];
        if (!valor) return falhar("flag needs an argument: -" + nome);
        if (auto r = atribuir(nome, o, *valor); !r) return r;
    }
    restantes_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return {};
}

}  // namespace nucleo
