// Linux USB devices from a fake sysfs tree, libfprint's device table, and the programs that hold a
// reader open in a fake /proc.
#include "plataforma/linux/usb.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../../apoio/ambiente.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/linux/leitores_livres.hpp"

namespace fs = std::filesystem;
using plataforma::DispositivoPnP;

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

void escrever(const fs::path& p, const std::string& conteudo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

struct Atributos {
    std::string nome, fornecedor, produto, descricao, serie, autorizado, barramento, endereco;
};

void dispositivo(const fs::path& sys, const Atributos& a) {
    const fs::path d = sys / a.nome;
    fs::create_directories(d);
    const std::pair<const char*, const std::string*> arquivos[] = {
        {"idVendor", &a.fornecedor}, {"idProduct", &a.produto},     {"product", &a.descricao},
        {"serial", &a.serie},        {"authorized", &a.autorizado}, {"busnum", &a.barramento},
        {"devnum", &a.endereco}};
    for (const auto& [arquivo, valor] : arquivos)
        if (!valor->empty()) escrever(d / arquivo, *valor + "\n");
}

// An interface of the device, with the kernel driver bound to it when `driver` is not empty.
void interface(const fs::path& sys, const std::string& nome, const std::string& driver) {
    const fs::path i = sys / nome.substr(0, nome.find(':')) / nome;
    fs::create_directories(i);
    escrever(i / "bInterfaceClass", "ff\n");
    if (!driver.empty()) fs::create_symlink("../../../../bus/usb/drivers/" + driver, i / "driver");
    fs::create_directories(sys / nome);  // the bus folder lists interfaces beside the devices
}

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
}

TEST(TabelaLibfprint, AInstaladaConheceOsLeitoresDaDigitalPersona) {
    if (!fs::exists("/lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb"))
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

TEST(ListarDispositivosUSB, PastaAusenteNaoTemDispositivos) {
    apoio::PastaTemporaria pasta;
    EXPECT_TRUE(plataforma::listarDispositivosUSB(pasta.caminho() / "nada", "/dev", {}).empty());
}

// The Linux records go through the same classification as the Windows ones.
TEST(ListarDispositivosUSB, ClassificacaoDosRegistros) {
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
              "USB\\VID_1491&PID_0020\\FS80-123 está plugado, mas sem driver instalado (código 28)");
    dispositivo(sys, {"1-5", "1162", "2200", "Hamster Pro 20", "", "1", "1", "8"});
    interface(sys, "1-5:1.0", "usbfs");
    EXPECT_EQ(
        classificar().Detalhe,
        "Hamster Pro 20 está com o driver do SDK do fabricante (classe \"usbfs\"), não com o driver WBF");
    dispositivo(sys, {"2-1", "045e", "00bc", "Fingerprint Reader", "", "0", "2", "3"});
    EXPECT_EQ(classificar().Detalhe, "Fingerprint Reader está desativado no Windows (código 22)");
    dispositivo(sys, {"1-2", "05ba", "000a", "U.are.U 4500 Fingerprint Reader", "", "1", "1", "4"});
    const auto v = classificar();
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.Detalhe, "U.are.U 4500 Fingerprint Reader com driver WBF");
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
    EXPECT_EQ(v.Nome, "Serviço de Biometria do Windows");
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe,
              "o leitor U.are.U 4500 Fingerprint Reader está em uso por outro programa: fprintd (pid 812)");
    EXPECT_EQ(v.Solucao,
              "feche esse programa e rode de novo; se for o fprintd (login por digital do Linux), pare-o com "
              "\"sudo "
              "systemctl stop fprintd\"");
}

TEST(VerificarLeitoresLivres, SemOcupantesPassa) {
    const auto v = agente::verificarLeitoresLivres({});
    EXPECT_TRUE(v.OK);
    EXPECT_FALSE(v.Aviso);
    EXPECT_EQ(v.Detalhe, "libfprint acessa o leitor direto; nenhum outro programa está usando o leitor");
}
