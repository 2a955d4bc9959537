#include "agente/diagnostico/servico_biometria.hpp"

#include <thread>

#include "agente/diagnostico/windows/servico_wbio.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/processo.hpp"

namespace agente {

const char* const nomeVerificacaoServicoBiometria = "Serviço de Biometria do Windows";

Verificacao verificarServicoWindows(
    nucleo::Resultado<std::unique_ptr<plataforma::GerenciadorServicos>> gerenciador,
    const std::string& servico, bool elevado, std::chrono::milliseconds pausa) {
    const char* nome = nomeVerificacaoServicoBiometria;
    if (!gerenciador)
        return falhou(nome,
                      nucleo::formatar("não foi possível consultar os serviços: %v", gerenciador.error()),
                      "rode como Administrador");
    auto aberto = (*gerenciador)->abrirServico(servico, elevado ? kAcessoElevado : kAcessoConsulta);
    if (!aberto)
        return falhou(
            nome, nucleo::formatar("serviço %s não encontrado: %v", servico, aberto.error()),
            "a biometria do Windows não está disponível nesta edição; em Windows Server, adicione o "
            "recurso \"Windows Biometric Framework\"");
    plataforma::ServicoAberto& s = **aberto;

    if (s.desativado()) {
        if (!elevado)
            return falhou(
                nome, nucleo::formatar("serviço %s está DESATIVADO", servico),
                "rode o conector como Administrador (ele reativa o serviço) ou, em services.msc, mude "
                "\"Serviço de Biometria do Windows\" para Manual");
        if (auto r = s.tornarManual(); !r)
            return falhou(
                nome,
                nucleo::formatar("serviço %s desativado e não foi possível reativar: %v", servico, r.error()),
                "em services.msc, mude \"Serviço de Biometria do Windows\" para Manual");
    }

    auto estado = s.estado();
    bool rodando = estado && *estado == plataforma::kServicoEmExecucao;
    if (estado && !rodando && elevado) {
        s.iniciar();
        for (int i = 0; i < 20 && !rodando; ++i) {
            std::this_thread::sleep_for(pausa);
            if (auto novo = s.estado()) rodando = *novo == plataforma::kServicoEmExecucao;
        }
    }
    return passou(
        nome, rodando ? nucleo::formatar("%s em execução", servico)
                      : nucleo::formatar("%s parado (o Windows inicia sozinho ao usar o leitor)", servico));
}

Verificacao verificarServicoBiometria() {
    return verificarServicoWindows(plataforma::conectarGerenciadorServicos(), "WbioSrvc",
                                   plataforma::processoAtual().elevado(), std::chrono::milliseconds(250));
}

}  // namespace agente
