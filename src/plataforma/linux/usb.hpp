// Linux: the USB devices of sysfs described as Plug-and-Play records, which of them libfprint can drive
// (its udev hardware database lists them), and which other programs hold a reader open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/dispositivos.hpp"

namespace plataforma {

// The USB devices each libfprint driver claims, as its hardware database lists them, and the readers it
// knows it cannot drive.
struct TabelaLibfprint {
    using IdUSB = std::pair<std::uint16_t, std::uint16_t>;  // (vendor, product)
    std::map<std::string, std::set<IdUSB>> porDriver;
    std::set<IdUSB> semSuporte;
    bool suporta(std::uint16_t fornecedor, std::uint16_t produto) const;
    // The driver that claims the device; empty when none does.
    std::string driverDe(std::uint16_t fornecedor, std::uint16_t produto) const;
    // The products of one vendor that some driver claims, in order.
    std::set<std::uint16_t> produtosDe(std::uint16_t fornecedor) const;
};

// Reads the database text: "# Supported by libfprint driver NAME" opens a driver's list of
// "usb:vXXXXpYYYY*" lines, "# Known unsupported devices" the list of readers no driver claims.
TabelaLibfprint lerTabelaLibfprint(std::string_view hwdb);

// Where Debian's libfprint-2-2 puts the database: /usr/lib/udev/hwdb.d from trixie on, /lib/udev/hwdb.d
// before (the same folder where /lib is a link to /usr/lib).
inline constexpr const char* kTabelasLibfprint[] = {"/usr/lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb",
                                                    "/lib/udev/hwdb.d/60-autosuspend-libfprint-2.hwdb"};

// The first database of kTabelasLibfprint that exists; an empty table when there is none.
TabelaLibfprint tabelaLibfprintInstalada();

// The vendor and product of a record's instance path, USB\VID_xxxx&PID_yyyy\..., as listarDispositivosUSB
// writes it; none for any other path.
std::optional<TabelaLibfprint::IdUSB> idUSBDaInstancia(std::string_view instancia);

struct DispositivoUSB {
    DispositivoPnP pnp;
    std::filesystem::path no;  // its device node under `pastaDev`: bus/usb/BBB/DDD
};

// The USB devices under `pastaSys` (a copy of /sys/bus/usb/devices), in name order. The class of a device
// libfprint drives, or lists as a reader it cannot drive, is "Biometric", of any other the kernel driver
// bound to its interfaces. A device switched off through its "authorized" file has code 22; a reader
// libfprint cannot drive, and any device that neither libfprint nor the kernel drives, has code 28 (no
// driver installed).
std::vector<DispositivoUSB> listarDispositivosUSB(const std::filesystem::path& pastaSys,
                                                  const std::filesystem::path& pastaDev,
                                                  const TabelaLibfprint& tabela);

// The hardware database lists each USB id under one driver, while several drivers may claim it (it lists
// 147e:2016 under upeksonly, and libfprint runs upektc_img for the UPEK reader with that id whose revision
// upeksonly does not take). When libfprint drives exactly one USB reader (`driversUSB`: the drivers of
// the USB readers it lists) and exactly one working reader is plugged in, that reader is the one libfprint
// drives: its record's Driver is set to libfprint's driver.
void anotarDriverDoLeitorUSB(std::vector<DispositivoUSB>& dispositivos,
                             const std::vector<std::string>& driversUSB);

struct OcupanteLeitor {
    std::string leitor;    // the reader's name, or its instance path when it has none
    std::string programa;  // the holder's command name
    long pid = 0;
};

// The processes under `pastaProc` (a copy of /proc), other than this one, that hold open the device node
// of a working reader libfprint drives.
std::vector<OcupanteLeitor> ocupantesDosLeitores(const std::vector<DispositivoUSB>& dispositivos,
                                                 const std::filesystem::path& pastaProc);

}  // namespace plataforma
