#include "agente/diagnostico/segredos_pacote.hpp"

#include <boost/json.hpp>
#include <cctype>

#include "nucleo/json.hpp"

namespace agente {
namespace {

bool chaveSecreta(std::string_view chave) {
    std::string minusculas;
    for (const char c : chave)
        minusculas += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string_view palavra : {"token", "senha", "password", "segredo", "secret", "cifrad"})
        if (minusculas.find(palavra) != std::string::npos) return true;
    return false;
}

// "esquema://usuario:senha@host..." keeps the user and the host; the password becomes "***".
std::string semSenhaNoEndereco(std::string valor) {
    const auto esquema = valor.find("://");
    if (esquema == std::string::npos) return valor;
    const auto inicio = esquema + 3;
    const auto fimAutoridade = valor.find_first_of("/?#", inicio);
    const auto arroba = valor.rfind('@', fimAutoridade == std::string::npos ? valor.size() : fimAutoridade);
    if (arroba == std::string::npos || arroba < inicio) return valor;
    const auto doisPontos = valor.find(':', inicio);
    if (doisPontos == std::string::npos || doisPontos > arroba) return valor;
    return valor.replace(doisPontos + 1, arroba - doisPontos - 1, mascaraSegredo);
}

void escrever(nucleo::EscritorJSON& j, const boost::json::value& v, bool secreto) {
    switch (v.kind()) {
        case boost::json::kind::object:
            j.abrirObjeto();
            for (const auto& membro : v.get_object()) {
                j.chave(membro.key());
                escrever(j, membro.value(), chaveSecreta(membro.key()));
            }
            j.fecharObjeto();
            break;
        case boost::json::kind::array:
            j.abrirLista();
            for (const auto& item : v.get_array())
                escrever(j, item, secreto);
            j.fecharLista();
            break;
        case boost::json::kind::string: {
            const std::string texto(v.get_string());
            j.texto(secreto && !texto.empty() ? std::string(mascaraSegredo) : semSenhaNoEndereco(texto));
            break;
        }
        case boost::json::kind::int64:
            j.inteiro(v.get_int64());
            break;
        case boost::json::kind::uint64:
            j.real(static_cast<double>(v.get_uint64()));
            break;
        case boost::json::kind::double_:
            j.real(v.get_double());
            break;
        case boost::json::kind::bool_:
            j.booleano(v.get_bool());
            break;
        case boost::json::kind::null:
            j.nulo();
            break;
    }
}

}  // namespace

std::optional<std::string> arquivoPostoMascarado(std::string_view texto) {
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(texto, ec);
    if (ec || !v.is_object()) return std::nullopt;
    nucleo::EscritorJSON j("  ");
    escrever(j, v, false);
    return j.resultado();
}

std::string semSegredos(std::string texto, const std::vector<std::string>& segredos) {
    for (const std::string& segredo : segredos) {
        if (segredo.empty()) continue;
        for (auto p = texto.find(segredo); p != std::string::npos;
             p = texto.find(segredo, p + mascaraSegredo.size()))
            texto.replace(p, segredo.size(), mascaraSegredo);
    }
    return texto;
}

}  // namespace agente
