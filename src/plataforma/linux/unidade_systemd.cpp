#include "plataforma/linux/unidade_systemd.hpp"

#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

// A word of a systemd command line: quoted, with backslashes, quotes and specifiers escaped.
std::string palavraSystemd(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') r += '\\';
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

// Unit settings hold one line: line breaks become blanks.
std::string umaLinha(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// What the service may reach, and nothing more. It runs as root with no capabilities: the files it
// opens (its data folder, the reader's device nodes) are root's own. It writes only its data folder
// in /var/lib, which systemd creates; the local API's socket lives there, and users outside the
// service's view of the file system still reach it. It reads USB readers through libusb
// (/dev/bus/usb, udev's records in /run and /sys, udev's netlink events), talks to the server over
// IPv4 or IPv6 (name lookups use netlink too), and to logind and the journal over Unix sockets. A
// system call outside the service set fails with EPERM instead of killing the process. Files are
// created readable by everyone (the log is read by the tray); the station file and the key set their
// own modes.
std::string protecoes() {
    return "StateDirectory=" + textoCaminho(pastaDoConector().filename()) +
           "\n"
           "StateDirectoryMode=0755\n"
           "ProtectSystem=strict\n"
           "ProtectHome=yes\n"
           "PrivateTmp=yes\n"
           "PrivateMounts=yes\n"
           "NoNewPrivileges=yes\n"
           "CapabilityBoundingSet=\n"
           "DevicePolicy=closed\n"
           "DeviceAllow=char-usb_device rw\n"
           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n"
           "ProtectKernelTunables=yes\n"
           "ProtectKernelModules=yes\n"
           "ProtectKernelLogs=yes\n"
           "ProtectControlGroups=yes\n"
           "ProtectClock=yes\n"
           "ProtectHostname=yes\n"
           "ProtectProc=invisible\n"
           "RestrictNamespaces=yes\n"
           "RestrictRealtime=yes\n"
           "RestrictSUIDSGID=yes\n"
           "LockPersonality=yes\n"
           "MemoryDenyWriteExecute=yes\n"
           "SystemCallArchitectures=native\n"
           "SystemCallFilter=@system-service\n"
           "SystemCallErrorNumber=EPERM\n"
           "UMask=0022\n";
}

}  // namespace

std::string textoUnidadeSystemd(const DefinicaoServico& d, const std::string& executavel) {
    return "[Unit]\n"
           "Description=" +
           umaLinha(d.nomeExibicao) +
           "\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           palavraSystemd(executavel) + " " + palavraSystemd(d.argumento) +
           "\n"
           "Restart=on-failure\n"
           "RestartSec=5\n" +
           protecoes() +
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

}  // namespace plataforma
