/*
 * Turns sysfs folders into device records and combines them with libfprint's hardware database,
 * which is parsed first because the listing needs its table. The class, error code and device node
 * set while listing drive the later steps: both the driver annotation and the search for holders
 * consider only "Biometric" records with code 0. Folders that cannot be read end a walk quietly,
 * leaving what was gathered so far. Folder entries are sorted before use because directory
 * iteration has no fixed order.
 */
#include "plataforma/linux/usb.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"

namespace plataforma {
namespace fs = std::filesystem;

namespace {

// Takes exactly four hexadecimal digits, in either case and without "0x": "00ff" gives 255, while
// "ff", "0x1f" and an empty text give none. Four digits always fit in 16 bits.
std::optional<std::uint16_t> hex16(std::string_view s) {
    std::uint16_t v = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (erro != std::errc() || fim != s.data() + s.size() || s.size() != 4) return std::nullopt;
    return v;
}

// One sysfs attribute without its line break; empty when the file is absent.
std::string atributo(const fs::path& pasta, const char* nome) {
    std::ifstream f(pasta / nome, std::ios::binary);
    return nucleo::aparar(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

// The kernel driver bound to the device's first interface that has one, or empty.
std::string driverDasInterfaces(const fs::path& pasta) {
    std::vector<fs::path> interfaces;
    std::error_code ec;
    // Interface folders carry a colon, as in "1-2:1.0"; the device's other subfolders and files
    // are passed over.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->path().filename().string().find(':') != std::string::npos) interfaces.push_back(it->path());
    std::sort(interfaces.begin(), interfaces.end());
    for (const fs::path& i : interfaces) {
        std::error_code erroLink;
        // The link's last component is the driver's name: a target ending in "drivers/usbhid"
        // gives "usbhid". An interface with no driver has no link, and the search goes on to the
        // next.
        const fs::path driver = fs::read_symlink(i / "driver", erroLink);
        if (!erroLink) return driver.filename().string();
    }
    return {};
}

std::optional<DispositivoUSB> dispositivoUSB(const fs::path& pasta, const fs::path& pastaDev,
                                             const TabelaLibfprint& tabela) {
    const auto fornecedor = hex16(atributo(pasta, "idVendor"));
    const auto produto = hex16(atributo(pasta, "idProduct"));
    if (!fornecedor || !produto) return std::nullopt;  // an interface or something else, not a device
    std::string serie = atributo(pasta, "serial");
    // Without a serial number the folder name, such as "1-2", takes its place, which keeps two
    // identical devices apart.
    if (serie.empty()) serie = pasta.filename().string();

    DispositivoUSB d;
    // Vendor "1234", product "abcd" and folder "1-2" give USB\VID_1234&PID_ABCD\1-2.
    // idUSBDaInstancia reads the ids back by fixed position, so the two must change together.
    d.pnp.ID = nucleo::formatar("USB\\VID_%04X&PID_%04X\\%s", *fornecedor, *produto, serie);
    d.pnp.Nome = atributo(pasta, "product");
    const bool suportado = tabela.suporta(*fornecedor, *produto);
    // An id found in both lists counts as supported.
    const bool semSuporte = !suportado && tabela.semSuporte.contains({*fornecedor, *produto});
    d.pnp.Classe = suportado || semSuporte ? "Biometric" : driverDasInterfaces(pasta);
    // Being switched off is tested first, so an unsupported reader that is also switched off gets
    // 22, not 28. A missing file reads as empty and does not count as switched off.
    if (atributo(pasta, "authorized") == "0") {
        d.pnp.CodigoErro = 22;
    } else if (semSuporte || d.pnp.Classe.empty()) {
        d.pnp.CodigoErro = 28;
    }
    const std::string barramento = atributo(pasta, "busnum");
    const std::string endereco = atributo(pasta, "devnum");
    // Bus "1" and device "12" become bus/usb/001/012, the zero-padded names used under /dev. When
    // either number is missing `no` stays empty, and ocupantesDosLeitores leaves the device out.
    if (!barramento.empty() && !endereco.empty()) {
        d.no = pastaDev / "bus" / "usb" / nucleo::formatar("%03d", std::atol(barramento.c_str())) /
               nucleo::formatar("%03d", std::atol(endereco.c_str()));
    }
    return d;
}

bool soDigitos(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<TabelaLibfprint::IdUSB> idUSBDaInstancia(std::string_view instancia) {
    // The prefix takes 8 characters, the vendor 4, "&PID_" 5 and the product 4: 21 in all. Testing
    // the length first keeps the substr calls below within range.
    if (instancia.size() < 21 || !instancia.starts_with("USB\\VID_") || instancia.substr(12, 5) != "&PID_")
        return std::nullopt;
    const auto fornecedor = hex16(instancia.substr(8, 4));
    const auto produto = hex16(instancia.substr(17, 4));
    if (!fornecedor || !produto) return std::nullopt;
    return TabelaLibfprint::IdUSB{*fornecedor, *produto};
}

bool TabelaLibfprint::suporta(std::uint16_t fornecedor, std::uint16_t produto) const {
    return !driverDe(fornecedor, produto).empty();
}

// Drivers are tried in name order, so the first name wins if an id stands under two. suporta
// relies on the empty result to mean that no driver claims the device.
std::string TabelaLibfprint::driverDe(std::uint16_t fornecedor, std::uint16_t produto) const {
    for (const auto& [driver, ids] : porDriver)
        if (ids.contains({fornecedor, produto})) return driver;
    return {};
}

std::set<std::uint16_t> TabelaLibfprint::produtosDe(std::uint16_t fornecedor) const {
    std::set<std::uint16_t> r;
    for (const auto& [driver, ids] : porDriver)
        for (const auto& [v, p] : ids)
            if (v == fornecedor) r.insert(p);
    return r;
}

// Reads line by line, with `driver` and `listaSemSuporte` telling which list the current line
// belongs to. At most one of them is active, since each heading resets the other.
TabelaLibfprint lerTabelaLibfprint(std::string_view hwdb) {
    constexpr std::string_view cabecalho = "# Supported by libfprint driver ";
    constexpr std::string_view semSuporte = "# Known unsupported devices";
    TabelaLibfprint t;
    std::string driver;            // empty outside a driver's list
    bool listaSemSuporte = false;  // inside the list of readers no driver claims
    while (!hwdb.empty()) {
        const size_t fim = hwdb.find('\n');
        const std::string_view linha = hwdb.substr(0, fim);
        // A last line without a line break leaves nothing behind, which ends the loop.
        hwdb = fim == std::string_view::npos ? std::string_view() : hwdb.substr(fim + 1);
        // This test must precede the one for "#", which would also match a driver heading and
        // close the list instead of opening it.
        if (linha.starts_with(cabecalho)) {
            driver = nucleo::aparar(linha.substr(cabecalho.size()));
            listaSemSuporte = false;
            // Creates the entry even if no device line follows, so the driver's name is still in
            // the table.
            t.porDriver[driver];
        } else if (linha.starts_with("#")) {
            // Any other comment line closes the driver's list; only the exact unsupported heading
            // opens the second one.
            driver.clear();
            listaSemSuporte = nucleo::aparar(linha) == semSuporte;
        } else if (linha.starts_with("usb:v") && linha.size() >= 15 && linha[9] == 'p') {
            // In "usb:v1234pABCD*" the vendor sits at positions 5 to 8, the "p" at 9 and the
            // product at 10 to 13. Lines with anything but hexadecimal digits there are skipped.
            const auto fornecedor = hex16(linha.substr(5, 4));
            const auto produto = hex16(linha.substr(10, 4));
            if (!fornecedor || !produto) continue;
            // A device line outside both lists is dropped.
            if (!driver.empty()) {
                t.porDriver[driver].insert({*fornecedor, *produto});
            } else if (listaSemSuporte) {
                t.semSuporte.insert({*fornecedor, *produto});
            }
        }
    }
    return t;
}

TabelaLibfprint tabelaLibfprintInstalada() {
    for (const char* caminho : kTabelasLibfprint) {
        std::ifstream f(caminho, std::ios::binary);
        // The text is a temporary that lasts only through the call; the table keeps its own copies
        // of the names.
        if (f)
            return lerTabelaLibfprint(
                std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    }
    return {};
}

std::vector<DispositivoUSB> listarDispositivosUSB(const fs::path& pastaSys, const fs::path& pastaDev,
                                                  const TabelaLibfprint& tabela) {
    std::vector<fs::path> pastas;
    std::error_code ec;
    for (fs::directory_iterator it(pastaSys, ec), fim; !ec && it != fim; it.increment(ec))
        pastas.push_back(it->path());
    std::sort(pastas.begin(), pastas.end());
    std::vector<DispositivoUSB> r;
    for (const fs::path& p : pastas) {
        // Interface folders also appear here; lacking vendor and product ids, they yield no
        // record.
        if (auto d = dispositivoUSB(p, pastaDev, tabela)) r.push_back(std::move(*d));
    }
    return r;
}

void anotarDriverDoLeitorUSB(std::vector<DispositivoUSB>& dispositivos,
                             const std::vector<std::string>& driversUSB) {
    // With no driver or several, nothing tells which one belongs to the reader, so the records
    // stay as they are.
    if (driversUSB.size() != 1) return;
    DispositivoPnP* leitor = nullptr;
    for (DispositivoUSB& d : dispositivos) {
        if (d.pnp.Classe != "Biometric" || d.pnp.CodigoErro != 0) continue;
        // A second working reader makes the match ambiguous: the function leaves before anything
        // has been written.
        if (leitor != nullptr) return;
        leitor = &d.pnp;
    }
    if (leitor != nullptr) leitor->Driver = driversUSB.front();
}

std::vector<OcupanteLeitor> ocupantesDosLeitores(const std::vector<DispositivoUSB>& dispositivos,
                                                 const fs::path& pastaProc) {
    std::vector<const DispositivoUSB*> leitores;
    // These pointers refer into `dispositivos`, which must not change while they are in use. A
    // device with no known node cannot be matched against open files.
    for (const DispositivoUSB& d : dispositivos)
        if (d.pnp.Classe == "Biometric" && d.pnp.CodigoErro == 0 && !d.no.empty()) leitores.push_back(&d);
    std::vector<OcupanteLeitor> r;
    // Without a reader to look for, the walk through the processes is spared.
    if (leitores.empty()) return r;

    const std::string eu = std::to_string(getpid());
    std::vector<fs::path> processos;
    std::error_code ec;
    for (fs::directory_iterator it(pastaProc, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (soDigitos(nome) && nome != eu) processos.push_back(it->path());
    }
    std::sort(processos.begin(), processos.end());
    for (const fs::path& processo : processos) {
        // Kept per process, so a program with the same node open twice yields one row, and one
        // holding two readers yields two.
        std::vector<const DispositivoUSB*> abertos;
        std::error_code erroFd;
        // A process that has ended, or whose descriptors this user may not read, adds nothing and
        // the search moves on.
        for (fs::directory_iterator it(processo / "fd", erroFd), fim; !erroFd && it != fim;
             it.increment(erroFd)) {
            std::error_code erroLink;
            // The link text is compared with `no` as a path, without resolving either. The
            // listing's `pastaDev` therefore has to be the folder the links name, such as /dev.
            const fs::path alvo = fs::read_symlink(it->path(), erroLink);
            if (erroLink) continue;
            for (const DispositivoUSB* l : leitores)
                if (alvo == l->no && std::find(abertos.begin(), abertos.end(), l) == abertos.end())
                    abertos.push_back(l);
        }
        for (const DispositivoUSB* l : abertos) {
            // The folder name holds only digits, as checked above, so it converts straight to the
            // pid. The command name comes out empty if the process ended in the meantime.
            r.push_back({l->pnp.Nome.empty() ? l->pnp.ID : l->pnp.Nome, atributo(processo, "comm"),
                         std::atol(processo.filename().c_str())});
        }
    }
    return r;
}

}  // namespace plataforma
