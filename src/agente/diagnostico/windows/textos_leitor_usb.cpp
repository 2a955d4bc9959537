// Windows: the USB reader check in the words of the biometric framework, whose driver (WBF) the
// station reads through, and of the Device Manager, which shows and fixes the device's driver.
#include "agente/diagnostico/textos_leitor_usb.hpp"

#include <array>

#include "nucleo/formatacao.hpp"

namespace agente {
namespace {

struct DriverDoFabricante {
    std::uint16_t fornecedor;
    const char* pagina;  // where to get the vendor's framework driver
};

constexpr std::array<DriverDoFabricante, 2> driversWBF{{
    {0x1162,
     "https://secugen.com/drivers/ (seção \"WBF and Windows Hello Drivers\" > SecuGen WBF Driver Installer)"},
    {0x05BA, "https://www.hidglobal.com/drivers (driver WBF do U.are.U 4500)"},
}};

}  // namespace

std::string solucaoDriver(const std::optional<FabricanteLeitor>& fabricante) {
    if (!fabricante) return "instale o driver WBF (\"compatível com Windows Hello\") do fabricante do leitor";
    for (const DriverDoFabricante& d : driversWBF)
        if (d.fornecedor == fabricante->Fornecedor)
            return "instale o driver WBF da " + fabricante->Nome + ": " + d.pagina +
                   ". Não instale o SDK nem o driver FDx";
    return fabricante->Nome +
           ": este leitor não tem driver WBF homologado; use SecuGen Hamster Pro 20 ou DigitalPersona "
           "U.are.U "
           "4500";
}

std::string textoLeitorPronto(const plataforma::DispositivoPnP&, const std::string& nome) {
    return nucleo::formatar("%s com driver WBF", nome);
}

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

std::string solucaoSemLeitor() {
    return "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e espere o Windows "
           "reconhecer";
}

std::string textoConsultaFalhou(const nucleo::Erro& erro) {
    return "não foi possível consultar os dispositivos (" + erro.mensagem() + "); seguindo pelo WBF";
}

}  // namespace agente
