/*
 * Decides from the Plug-and-Play list whether a usable fingerprint reader is present.
 * verificarLeitorUSB gets the list and passes it to classificarLeitorUSB, which picks out readers
 * by vendor id or device class and leaves the wording of each case to the platform's text
 * functions.
 */
#include "agente/diagnostico/leitor_usb.hpp"

#include <array>

#include "agente/diagnostico/textos_leitor_usb.hpp"
#include "nucleo/texto.hpp"

namespace agente {
namespace {

struct LinhaFabricante {
    const char* chave;  // the USB vendor id as a device instance path writes it
    std::uint16_t fornecedor;
    const char* nome;
};

// `chave` and `fornecedor` hold the same id as text and as a number and must agree. The keys stay
// in upper case because they are searched for in an upper-cased path.
constexpr std::array<LinhaFabricante, 4> fabricantes{{
    {"VID_1162", 0x1162, "SecuGen"},
    {"VID_05BA", 0x05BA, "DigitalPersona"},
    {"VID_1491", 0x1491, "Futronic"},
    {"VID_0A86", 0x0A86, "Nitgen"},
}};

// Changes ASCII letters alone, so the result does not depend on the locale.
char maiuscula(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<FabricanteLeitor> fabricanteDoDispositivo(std::string_view instancia) {
    std::string maiusculas(instancia);
    for (char& c : maiusculas)
        c = maiuscula(c);
    for (const LinhaFabricante& f : fabricantes) {
        // A path such as "usb\vid_05ba&pid_000a\1" becomes "USB\VID_05BA&PID_000A\1" and yields
        // DigitalPersona with 0x05BA.
        if (maiusculas.find(f.chave) != std::string::npos) return FabricanteLeitor{f.nome, f.fornecedor};
    }
    return std::nullopt;
}

Verificacao classificarLeitorUSB(const std::vector<plataforma::DispositivoPnP>& dispositivos) {
    std::optional<Verificacao> problema;
    for (const plataforma::DispositivoPnP& d : dispositivos) {
        const auto fabricante = fabricanteDoDispositivo(d.ID);
        const bool biometrico = nucleo::igualSemCaixa(d.Classe, "Biometric");
        if (!fabricante && !biometrico) continue;
        const std::string& nome = d.Nome.empty() ? d.ID : d.Nome;
        // A known vendor's device with code 0 but another class does not pass: it falls through
        // and is recorded as a problem.
        if (d.CodigoErro == 0 && biometrico)
            return passou(nomeVerificacaoLeitorUSB, textoLeitorPronto(d, nome));
        // Only recorded, not returned, since a later device in the list may still be a working
        // reader.
        problema = problemaDoLeitor(d, nome, fabricante);
    }
    if (problema) return *problema;
    return falhou(nomeVerificacaoLeitorUSB, "Nenhum leitor de digital conectado", solucaoSemLeitor());
}

Verificacao verificarLeitorUSB(const ListarDispositivos& listar) {
    auto dispositivos = listar();
    if (!dispositivos)
        return passouComAviso(nomeVerificacaoLeitorUSB, textoConsultaFalhou(dispositivos.error()));
    return classificarLeitorUSB(*dispositivos);
}

}  // namespace agente
