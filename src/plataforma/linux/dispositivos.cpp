// Linux: the USB devices of sysfs, and the readers libfprint drives that are not USB devices (its
// virtual and SPI devices), which count as biometric devices with a working driver.
#include "plataforma/dispositivos.hpp"

#include "plataforma/leitores.hpp"
#include "plataforma/linux/usb.hpp"

namespace plataforma {

nucleo::Resultado<std::vector<DispositivoPnP>> listarDispositivosPnP() {
    const TabelaLibfprint tabela = tabelaLibfprintInstalada();
    auto usb = listarDispositivosUSB("/sys/bus/usb/devices", "/dev", tabela);
    // A driver that stops while libfprint lists its devices hides none of the USB devices: only what
    // libfprint alone knows is then missing, and the check of the readers it sees says why.
    auto leitores = leitoresDoSistema().listar();
    const std::vector<Leitor> vistos = leitores ? *leitores : std::vector<Leitor>{};
    // On Linux a reader's model is its libfprint driver and its instance libfprint's device id.
    std::vector<std::string> driversUSB;
    for (const Leitor& l : vistos)
        if (tabela.porDriver.contains(l.Modelo)) driversUSB.push_back(l.Modelo);
    anotarDriverDoLeitorUSB(usb, driversUSB);
    std::vector<DispositivoPnP> r;
    for (DispositivoUSB& d : usb)
        r.push_back(std::move(d.pnp));
    for (const Leitor& l : vistos) {
        if (tabela.porDriver.contains(l.Modelo)) continue;  // a USB reader, listed above
        r.push_back({"LIBFPRINT\\" + l.Modelo + "\\" + l.Instancia, l.Descricao, "Biometric", 0});
    }
    return r;
}

}  // namespace plataforma
