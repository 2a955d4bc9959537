// What the Linux report says of this computer names nothing of Windows: every text of the checks this
// folder owns, on typical machines built as fake sysfs and /proc trees, through the real report.
#include <gtest/gtest.h>

#include <sstream>

#include "../../../apoio/ambiente.hpp"
#include "../../../apoio/processo_falso.hpp"
#include "agente/diagnostico/diagnostico.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/linux/leitores_livres.hpp"
#include "agente/diagnostico/linux/suporte_libfprint.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/ligacao/explicacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "sysfs_falso.hpp"

namespace fs = std::filesystem;

namespace {

// Words of Windows, its tools and its drivers, in any letter case; the administrator's rights are
// "root (administrador)" on Linux, so only the capitalised Windows form counts.
constexpr const char* kDoWindows[] = {"windows",        "wbf",       "winbio",        "powershell",
                                      "gerenciador de", "hresult",   "services.msc",  "fdx",
                                      "secugen.com",    "hidglobal", "executar como", "hello"};

std::string palavrasDoWindows(const std::string& texto) {
    std::string achadas;
    std::string minusculas = texto;
    for (char& c : minusculas)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* p : kDoWindows)
        if (minusculas.find(p) != std::string::npos) achadas += std::string(" \"") + p + "\"";
    if (texto.find("Administrador") != std::string::npos) achadas += " \"Administrador\"";
    return achadas;
}

const char* kHwdbDasMaquinas =
    "# Supported by libfprint driver uru4000\n"
    "usb:v05BAp000A*\n"
    "\n"
    "# Known unsupported devices\n"
    "usb:v27C6p5110*\n";

// One machine: the devices plugged in, judged by libfprint's table as the fake sysfs tree gives it and
// named by the installed one, and the programs running.
struct Maquina {
    const char* nome;
    std::vector<teste::Atributos> dispositivos;
    std::vector<std::pair<std::string, std::string>> processos;  // command, device node it holds
    bool root;
};

}  // namespace

TEST(RelatorioLinux, NenhumaPalavraDoWindows) {
    ASSERT_EQ(palavrasDoWindows("Serviço de Biometria do Windows; driver WBF; conector como Administrador"),
              " \"windows\" \"wbf\" \"Administrador\"");
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario url{"BIOMETRIA_SERVIDOR_URL", "ws://127.0.0.1:9/agente"};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", std::nullopt};
    const Maquina maquinas[] = {
        {"leitor pronto, sem root", {{"1-2", "05ba", "000a", "U.are.U 4500", "", "1", "1", "4"}}, {}, false},
        {"leitor com o fprintd",
         {{"1-2", "05ba", "000a", "U.are.U 4500", "", "1", "1", "4"}},
         {{"fprintd", "bus/usb/001/004"}},
         true},
        {"leitor com outro programa",
         {{"1-2", "05ba", "000a", "U.are.U 4500", "", "1", "1", "4"}},
         {{"ponto", "bus/usb/001/004"}},
         true},
        {"SecuGen e um mouse",
         {{"1-5", "1162", "2200", "Hamster Pro 20", "", "1", "1", "8"},
          {"2-4", "046d", "c077", "USB Optical Mouse", "", "1", "2", "9"}},
         {},
         true},
        {"outro DigitalPersona", {{"1-2", "05ba", "000b", "U.are.U 5160", "", "1", "1", "4"}}, {}, true},
        {"Goodix sem suporte", {{"3-1", "27c6", "5110", "Goodix", "", "1", "3", "2"}}, {}, true},
        {"leitor desativado", {{"1-2", "05ba", "000a", "U.are.U 4500", "", "0", "1", "4"}}, {}, true},
        {"nada plugado", {}, {}, true},
    };
    int caso = 0;
    for (const Maquina& m : maquinas) {
        const fs::path base = pasta.caminho() / std::to_string(caso++);
        for (const teste::Atributos& a : m.dispositivos)
            teste::dispositivo(base / "sys", a);
        int pid = 100;
        for (const auto& [comando, no] : m.processos) {
            const fs::path p = base / "proc" / std::to_string(pid++);
            teste::escrever(p / "comm", comando + "\n");
            fs::create_directories(p / "fd");
            fs::create_symlink(base / "dev" / no, p / "fd" / "3");
        }
        const auto tabela = plataforma::lerTabelaLibfprint(kHwdbDasMaquinas);
        const auto usb = plataforma::listarDispositivosUSB(base / "sys", base / "dev", tabela);
        std::vector<plataforma::DispositivoPnP> registros;
        for (const auto& d : usb)
            registros.push_back(d.pnp);

        apoio::ProcessoFalso processo;
        processo.administrador = m.root;
        agente::ChecagensDiagnostico c;
        c.elevado = [&] { return m.root; };
        c.administrador = [&] { return agente::verificarAdministrador(processo); };
        c.servicoBiometria = [&] {
            return agente::verificarLeitoresLivres(plataforma::ocupantesDosLeitores(usb, base / "proc"));
        };
        c.leitorUSB = [&] { return agente::classificarLeitorUSB(registros); };
        // The checks of the reader itself are libfprint's own (verificacoes_wbf) and tested there.
        c.wbf = [] { return agente::passou("leitor", "visto"); };
        c.imagemPura = [] { return agente::passou("imagem", "liberada"); };
        c.configuracao = agente::verificarConfiguracao;
        c.conexao = [](const std::string& u) { return agente::verificarConexao(u); };
        std::ostringstream saida, erros;
        (void)agente::comandoDiagnosticar({}, saida, erros, c);
        EXPECT_EQ(palavrasDoWindows(saida.str() + erros.str()), "") << m.nome << "\n" << saida.str();
    }

    // The reader's advice where there is no libfprint table, or one without the reader it recommends (the
    // report above names the readers by the installed one).
    const plataforma::DispositivoPnP hamster{"USB\\VID_1162&PID_2200\\1-5", "Hamster Pro 20", "", 28};
    const auto semIndicado =
        plataforma::lerTabelaLibfprint("# Supported by libfprint driver elan\nusb:v04F3p0C7D*\n");
    for (const auto& tabela : {plataforma::TabelaLibfprint{}, semIndicado}) {
        const auto v = agente::problemaDoLeitor(hamster, hamster.Nome,
                                                agente::fabricanteDoDispositivo(hamster.ID), tabela);
        EXPECT_EQ(palavrasDoWindows(v.Detalhe + v.Solucao), "") << v.Detalhe << " — " << v.Solucao;
        EXPECT_EQ(palavrasDoWindows(agente::solucaoDriver(std::nullopt, tabela)), "");
    }

    // The explanations of a failed connection that name the system.
    const std::string certificado = agente::explicarErroConexao(
        nucleo::Erro("handshake TLS: certificate verify failed"), "wss://s/agente");
    EXPECT_EQ(
        certificado,
        "o certificado HTTPS do servidor não foi aceito: confira a data e a hora do sistema e se a URL é a "
        "do Tavrino (wss://)");
}
