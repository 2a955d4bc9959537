#include "agente/diagnostico/leitor_usb.hpp"

#include <array>

#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"

namespace agente {
namespace {

struct LinhaFabricante {
    const char* chave;  // the USB vendor id as a device instance path writes it
    const char* nome;
    const char* driverWBF;
};

constexpr std::array<LinhaFabricante, 4> fabricantes{{
    {"VID_1162", "SecuGen",
     "https://secugen.com/drivers/ (seção \"WBF and Windows Hello Drivers\" > SecuGen WBF Driver Installer)"},
    {"VID_05BA", "DigitalPersona", "https://www.hidglobal.com/drivers (driver WBF do U.are.U 4500)"},
    {"VID_1491", "Futronic", ""},
    {"VID_0A86", "Nitgen", ""},
}};

char maiuscula(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The failure for a reader whose driver is missing, disabled, broken or not the framework's.
Verificacao problemaDoLeitor(const plataforma::DispositivoPnP& d, const std::string& nome,
                             const std::optional<FabricanteLeitor>& fabricante) {
    auto falha = [](std::string detalhe, std::string solucao) {
        return falhou(nomeVerificacaoLeitorUSB, std::move(detalhe), std::move(solucao));
    };
    switch (d.CodigoErro) {
        case 28:
            return falha(nucleo::formatar("%s está plugado, mas sem driver instalado (código 28)", nome),
                         solucaoDriver(fabricante));
        case 22:
            return falha(nucleo::formatar("%s está desativado no Windows (código 22)", nome),
                         "Gerenciador de Dispositivos > Dispositivos biométricos > botão direito no leitor > "
                         "Habilitar dispositivo");
        case 0:
            return falha(
                nucleo::formatar(
                    "%s está com o driver do SDK do fabricante (classe %q), não com o driver WBF", nome,
                    d.Classe),
                "desinstale o SDK/driver FDx do fabricante (Gerenciador de Dispositivos > botão direito > "
                "Desinstalar dispositivo, marcando \"excluir o driver\"), desplugue, plugue e instale o "
                "driver "
                "WBF: " +
                    solucaoDriver(fabricante));
        default:
            return falha(
                nucleo::formatar("%s com erro de driver (código %d)", nome, d.CodigoErro),
                "desplugue e plugue o leitor; se continuar, desinstale o dispositivo no Gerenciador de "
                "Dispositivos e reinstale o driver: " +
                    solucaoDriver(fabricante));
    }
}

}  // namespace

std::optional<FabricanteLeitor> fabricanteDoDispositivo(std::string_view instancia) {
    std::string maiusculas(instancia);
    for (char& c : maiusculas)
        c = maiuscula(c);
    for (const LinhaFabricante& f : fabricantes) {
        if (maiusculas.find(f.chave) != std::string::npos) return FabricanteLeitor{f.nome, f.driverWBF};
    }
    return std::nullopt;
}

std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante) {
    if (!fabricante) return "instale o driver WBF (\"compatível com Windows Hello\") do fabricante do leitor";
    if (!fabricante->DriverWBF.empty())
        return "instale o driver WBF da " + fabricante->Nome + ": " + fabricante->DriverWBF +
               ". Não instale o SDK nem o driver FDx";
    return fabricante->Nome +
           ": este leitor não tem driver WBF homologado; use SecuGen Hamster Pro 20 ou DigitalPersona "
           "U.are.U "
           "4500";
}

Verificacao classificarLeitorUSB(const std::vector<plataforma::DispositivoPnP>& dispositivos) {
    std::optional<Verificacao> problema;
    for (const plataforma::DispositivoPnP& d : dispositivos) {
        const auto fabricante = fabricanteDoDispositivo(d.ID);
        const bool biometrico = nucleo::igualSemCaixa(d.Classe, "Biometric");
        if (!fabricante && !biometrico) continue;
        const std::string& nome = d.Nome.empty() ? d.ID : d.Nome;
        if (d.CodigoErro == 0 && biometrico)
            return passou(nomeVerificacaoLeitorUSB, nucleo::formatar("%s com driver WBF", nome));
        problema = problemaDoLeitor(d, nome, fabricante);
    }
    if (problema) return *problema;
    return falhou(nomeVerificacaoLeitorUSB, "Nenhum leitor de digital conectado",
                  "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e espere o Windows "
                  "reconhecer");
}

Verificacao verificarLeitorUSB(const ListarDispositivos& listar) {
    auto dispositivos = listar();
    if (!dispositivos)
        return passouComAviso(nomeVerificacaoLeitorUSB, "não foi possível consultar os dispositivos (" +
                                                            dispositivos.error().mensagem() +
                                                            "); seguindo pelo WBF");
    return classificarLeitorUSB(*dispositivos);
}

}  // namespace agente
