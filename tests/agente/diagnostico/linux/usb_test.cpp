// Linux USB devices from a fake sysfs tree, libfprint's device table, and the programs that hold a
// reader open in a fake /proc.
#include "plataforma/linux/usb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../../../apoio/ambiente.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/linux/leitores_livres.hpp"
#include "sysfs_falso.hpp"

namespace fs = std::filesystem;
using plataforma::DispositivoPnP;
using teste::dispositivo;
using teste::escrever;
using teste::interface;

namespace {

const char* kHwdb =
    "# SPDX-License-Identifier: LGPL-2.1-or-later\n"
    "# This file has been generated using fprint-list-udev-hwdb with all drivers enabled\n"
    "\n"
    "# Supported by libfprint driver uru4000\n"
    "usb:v045Ep00BC*\n"
    "usb:v05BAp000A*\n"
    " ID_AUTOSUSPEND=1\n"
    " ID_PERSIST=0\n"
    "\n"
    "# Supported by libfprint driver vfs0050\n"
    "# Supported by libfprint driver elanmoc\n"
    "usb:v04F3p0C7D*\n"
    " ID_AUTOSUSPEND=1\n"
    "\n"
    "# Known unsupported devices\n"
    "usb:v1491p0088*\n"
    "usb:vZZZZp0001*\n"
    " ID_AUTOSUSPEND=1\n";

// A tree with a root hub, a DigitalPersona reader libfprint drives, a Futronic nothing drives, a
// switched-off reader and a mouse.
fs::path arvore(const fs::path& base) {
    const fs::path sys = base / "sys";
    dispositivo(sys, {"usb1", "1d6b", "0002", "xHCI Host Controller", "0000:00:14.0", "1", "1", "1"});
    interface(sys, "usb1:1.0", "hub");
    dispositivo(sys, {"1-2", "05ba", "000a", "U.are.U 4500 Fingerprint Reader", "", "1", "1", "4"});
    interface(sys, "1-2:1.0", "");
    dispositivo(sys, {"1-3", "1491", "0020", "", "FS80-123", "1", "1", "7"});
    interface(sys, "1-3:1.0", "");
    dispositivo(sys, {"2-1", "045e", "00bc", "Fingerprint Reader", "", "0", "2", "3"});
    dispositivo(sys, {"2-4", "046d", "c077", "USB Optical Mouse", "", "1", "2", "9"});
    interface(sys, "2-4:1.0", "usbhid");
    interface(sys, "2-4:1.1", "");
    return sys;
}

}  // namespace

TEST(TabelaLibfprint, LeSoOsDispositivosSuportados) {
    const auto t = plataforma::lerTabelaLibfprint(kHwdb);
    EXPECT_EQ(t.porDriver.size(), 3u);
    EXPECT_TRUE(t.porDriver.contains("vfs0050"));
    EXPECT_TRUE(t.suporta(0x05BA, 0x000A));
    EXPECT_TRUE(t.suporta(0x045E, 0x00BC));
    EXPECT_TRUE(t.suporta(0x04F3, 0x0C7D));
    EXPECT_EQ(t.porDriver.at("elanmoc").size(), 1u);
    EXPECT_FALSE(t.suporta(0x1491, 0x0088)) << "listado entre os não suportados";
    EXPECT_FALSE(t.suporta(0x05BA, 0x000B));
    EXPECT_EQ(t.semSuporte, (std::set<plataforma::TabelaLibfprint::IdUSB>{{0x1491, 0x0088}}));
    EXPECT_EQ(t.driverDe(0x05BA, 0x000A), "uru4000");
    EXPECT_EQ(t.driverDe(0x04F3, 0x0C7D), "elanmoc");
    EXPECT_EQ(t.driverDe(0x1491, 0x0088), "");
    EXPECT_EQ(t.produtosDe(0x05BA), (std::set<std::uint16_t>{0x000A}));
    EXPECT_TRUE(t.produtosDe(0x1162).empty());
}

TEST(TabelaLibfprint, AInstaladaConheceOsLeitoresDaDigitalPersona) {
    if (std::ranges::none_of(plataforma::kTabelasLibfprint, [](const char* c) { return fs::exists(c); }))
        GTEST_SKIP() << "a libfprint deste sistema não instalou a tabela de dispositivos";
    EXPECT_TRUE(plataforma::tabelaLibfprintInstalada().suporta(0x05BA, 0x000A));
}

TEST(ListarDispositivosUSB, RegistrosComoOsDoWindows) {
    apoio::PastaTemporaria pasta;
    const fs::path sys = arvore(pasta.caminho());
    const fs::path dev = pasta.caminho() / "dev";
    const auto usb = plataforma::listarDispositivosUSB(sys, dev, plataforma::lerTabelaLibfprint(kHwdb));
    ASSERT_EQ(usb.size(), 5u);
    const struct {
        DispositivoPnP pnp;
        fs::path no;
    } esperados[] = {
        {{"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500 Fingerprint Reader", "Biometric", 0},
         dev / "bus/usb/001/004"},
        {{"USB\\VID_1491&PID_0020\\FS80-123", "", "", 28}, dev / "bus/usb/001/007"},
        {{"USB\\VID_045E&PID_00BC\\2-1", "Fingerprint Reader", "Biometric", 22}, dev / "bus/usb/002/003"},
        {{"USB\\VID_046D&PID_C077\\2-4", "USB Optical Mouse", "usbhid", 0}, dev / "bus/usb/002/009"},
        {{"USB\\VID_1D6B&PID_0002\\0000:00:14.0", "xHCI Host Controller", "hub", 0}, dev / "bus/usb/001/001"},
    };
    for (size_t i = 0; i < usb.size(); ++i) {
        EXPECT_EQ(usb[i].pnp.ID, esperados[i].pnp.ID) << i;
        EXPECT_EQ(usb[i].pnp.Nome, esperados[i].pnp.Nome) << i;
        EXPECT_EQ(usb[i].pnp.Classe, esperados[i].pnp.Classe) << i;
        EXPECT_EQ(usb[i].pnp.CodigoErro, esperados[i].pnp.CodigoErro) << i;
        EXPECT_EQ(usb[i].no, esperados[i].no) << i;
    }
}

// A reader libfprint lists as one it cannot drive is a biometric device without a driver, whatever the
// kernel binds to it, and nobody's holding it matters.
TEST(ListarDispositivosUSB, LeitorConhecidoSemSuporte) {
    apoio::PastaTemporaria pasta;
    const fs::path sys = pasta.caminho() / "sys";
    const fs::path dev = pasta.caminho() / "dev";
    dispositivo(sys, {"1-6", "1491", "0088", "Futronic FS88", "", "1", "1", "9"});
    interface(sys, "1-6:1.0", "usbfs");
    const auto usb = plataforma::listarDispositivosUSB(sys, dev, plataforma::lerTabelaLibfprint(kHwdb));
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].pnp.Classe, "Biometric");
    EXPECT_EQ(usb[0].pnp.CodigoErro, 28);
    const fs::path proc = pasta.caminho() / "proc";
    escrever(proc / "40" / "comm", "ponto\n");
    fs::create_directories(proc / "40" / "fd");
    fs::create_symlink(dev / "bus/usb/001/009", proc / "40" / "fd" / "5");
    EXPECT_TRUE(plataforma::ocupantesDosLeitores(usb, proc).empty());
}

TEST(IdUSBDaInstancia, SoOCaminhoDosRegistrosUSB) {
    using Id = plataforma::TabelaLibfprint::IdUSB;
    const std::pair<const char*, std::optional<Id>> casos[] = {
        {"USB\\VID_05BA&PID_000A\\1-2", Id{0x05BA, 0x000A}},
        {"USB\\VID_1D6B&PID_0002\\0000:00:14.0", Id{0x1D6B, 0x0002}},
        {"USB\\VID_05BA&PID_000A", Id{0x05BA, 0x000A}},
        {"USB\\VID_05BA&PID_00", std::nullopt},
        {"USB\\VID_05BA&PIX_000A\\1", std::nullopt},
        {"USB\\VID_ZZZZ&PID_000A\\1", std::nullopt},
        {"LIBFPRINT\\virtual_image\\0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [instancia, id] : casos)
        EXPECT_EQ(plataforma::idUSBDaInstancia(instancia), id) << instancia;
}

TEST(ListarDispositivosUSB, PastaAusenteNaoTemDispositivos) {
    apoio::PastaTemporaria pasta;
    EXPECT_TRUE(plataforma::listarDispositivosUSB(pasta.caminho() / "nada", "/dev", {}).empty());
}

// The Linux records go through the same classification as the Windows ones, in libfprint's words (with
// the table installed with libfprint, as the check reads it).
TEST(ListarDispositivosUSB, ClassificacaoDosRegistros) {
    if (!plataforma::tabelaLibfprintInstalada().suporta(0x05BA, 0x000A))
        GTEST_SKIP() << "a libfprint deste sistema não instalou a tabela de dispositivos";
    apoio::PastaTemporaria pasta;
    const fs::path sys = pasta.caminho() / "sys";
    const auto tabela = plataforma::lerTabelaLibfprint(kHwdb);
    auto classificar = [&] {
        std::vector<DispositivoPnP> lista;
        for (auto& d : plataforma::listarDispositivosUSB(sys, "/dev", tabela))
            lista.push_back(d.pnp);
        return agente::classificarLeitorUSB(lista);
    };
    dispositivo(sys, {"1-3", "1491", "0020", "", "FS80-123", "1", "1", "7"});
    EXPECT_EQ(classificar().Detalhe,
              "USB\\VID_1491&PID_0020\\FS80-123 está plugado, mas o libfprint instalado não tem driver para "
              "ele (USB 1491:0020)");
    dispositivo(sys, {"1-5", "1162", "2200", "Hamster Pro 20", "", "1", "1", "8"});
    interface(sys, "1-5:1.0", "usbfs");
    EXPECT_EQ(
        classificar().Detalhe,
        "Hamster Pro 20 está plugado, mas o libfprint instalado não tem driver para ele (USB 1162:2200)");
    dispositivo(sys, {"2-1", "045e", "00bc", "Fingerprint Reader", "", "0", "2", "3"});
    EXPECT_EQ(classificar().Detalhe,
              "Fingerprint Reader está plugado, mas desativado no sistema (USB 045e:00bc)");
    dispositivo(sys, {"1-2", "05ba", "000a", "U.are.U 4500 Fingerprint Reader", "", "1", "1", "4"});
    const auto v = classificar();
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.Detalhe, "U.are.U 4500 Fingerprint Reader, com o driver uru4000 do libfprint");
}

// The database lists 147e:2016 under upeksonly alone, and libfprint runs upektc_img for the UPEK reader
// with that id: with one USB reader in libfprint's list and one working reader plugged in, that reader's
// record names libfprint's driver; with more on either side, none does.
TEST(AnotarDriverDoLeitorUSB, SoComUmLeitorDeCadaLado) {
    using plataforma::DispositivoUSB;
    const DispositivoUSB upek{{"USB\\VID_147E&PID_2016\\2-6", "Biometric Coprocessor", "Biometric", 0}, {}};
    const DispositivoUSB desligado{{"USB\\VID_045E&PID_00BC\\2-1", "Fingerprint Reader", "Biometric", 22},
                                   {}};
    const DispositivoUSB mouse{{"USB\\VID_046D&PID_C077\\2-4", "USB Optical Mouse", "usbhid", 0}, {}};
    const DispositivoUSB outro{{"USB\\VID_05BA&PID_000A\\1-2", "U.are.U 4500", "Biometric", 0}, {}};
    const struct {
        const char* nome;
        std::vector<DispositivoUSB> plugados;
        std::vector<std::string> drivers;
        std::string driverDoUpek;
    } casos[] = {
        {"um leitor de cada lado", {desligado, upek, mouse}, {"upektc_img"}, "upektc_img"},
        {"dois leitores no libfprint", {upek, mouse}, {"upektc_img", "uru4000"}, ""},
        {"nenhum no libfprint", {upek}, {}, ""},
        {"dois leitores plugados", {outro, upek}, {"upektc_img"}, ""},
    };
    for (auto caso : casos) {
        plataforma::anotarDriverDoLeitorUSB(caso.plugados, caso.drivers);
        for (const DispositivoUSB& d : caso.plugados)
            EXPECT_EQ(d.pnp.Driver, d.pnp.ID == upek.pnp.ID ? caso.driverDoUpek : "")
                << caso.nome << ": " << d.pnp.ID;
    }
}

TEST(OcupantesDosLeitores, ProcessosComONoDoLeitorAberto) {
    apoio::PastaTemporaria pasta;
    const fs::path sys = arvore(pasta.caminho());
    const fs::path dev = pasta.caminho() / "dev";
    const fs::path proc = pasta.caminho() / "proc";
    const auto usb = plataforma::listarDispositivosUSB(sys, dev, plataforma::lerTabelaLibfprint(kHwdb));
    auto processo = [&](const std::string& pid, const std::string& comando,
                        const std::vector<std::pair<std::string, fs::path>>& fds) {
        escrever(proc / pid / "comm", comando + "\n");
        fs::create_directories(proc / pid / "fd");
        for (const auto& [fd, alvo] : fds)
            fs::create_symlink(alvo, proc / pid / "fd" / fd);
    };
    processo("77", "bash", {{"0", "/dev/pts/0"}});
    processo("812", "fprintd",
             {{"3", "/dev/null"}, {"9", dev / "bus/usb/001/004"}, {"10", dev / "bus/usb/001/004"}});
    // The Futronic is no reader libfprint drives; a program holding it is none of our business.
    processo("901", "ponto", {{"4", dev / "bus/usb/001/007"}});
    escrever(proc / "self" / "comm", "teste\n");
    EXPECT_TRUE(plataforma::ocupantesDosLeitores(usb, proc / "vazio").empty());

    const auto ocupantes = plataforma::ocupantesDosLeitores(usb, proc);
    ASSERT_EQ(ocupantes.size(), 1u);
    EXPECT_EQ(ocupantes[0].leitor, "U.are.U 4500 Fingerprint Reader");
    EXPECT_EQ(ocupantes[0].programa, "fprintd");
    EXPECT_EQ(ocupantes[0].pid, 812);

    const auto v = agente::verificarLeitoresLivres(ocupantes);
    EXPECT_EQ(v.Nome, "Leitor livre para o libfprint");
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(
        v.Detalhe,
        "o leitor U.are.U 4500 Fingerprint Reader está em uso pelo fprintd (pid 812), o serviço de login "
        "por digital do Linux");
    EXPECT_EQ(v.Solucao,
              "pare-o com \"sudo systemctl stop fprintd\" e rode de novo; se ninguém entra neste computador "
              "pela digital, \"sudo systemctl mask fprintd\" impede que ele volte a pegar o leitor (desfaça "
              "com \"sudo systemctl unmask fprintd\")");
}

TEST(VerificarLeitoresLivres, SemOcupantesOuComOutroPrograma) {
    const auto livre = agente::verificarLeitoresLivres({});
    EXPECT_EQ(livre.Nome, "Leitor livre para o libfprint");
    EXPECT_TRUE(livre.OK);
    EXPECT_FALSE(livre.Aviso);
    EXPECT_EQ(livre.Detalhe,
              "o libfprint abre o leitor direto, sem serviço do sistema; nenhum outro programa (nem o "
              "fprintd) está com o leitor aberto");

    // Only the first holder is named.
    const auto ocupado =
        agente::verificarLeitoresLivres({{"U.are.U 4500", "ponto", 4321}, {"X", "fprintd", 1}});
    EXPECT_FALSE(ocupado.OK);
    EXPECT_EQ(ocupado.Detalhe, "o leitor U.are.U 4500 está em uso por outro programa: ponto (pid 4321)");
    EXPECT_EQ(ocupado.Solucao,
              "feche esse programa e rode de novo; se for outra cópia do conector (o serviço no meio de uma "
              "leitura), espere a leitura terminar");
}
