#include "barramento_privado.hpp"

#include <signal.h>
#include <systemd/sd-bus.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "executar_programa.hpp"

namespace teste {

namespace {

constexpr const char* nomeLogind = "org.freedesktop.login1";

// Like the system bus: EXTERNAL authentication on a Unix socket, signals to everyone, and one name that
// anyone may own here, logind's (the system bus gives it to logind alone).
std::string configuracao(const std::string& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" +
           socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <allow own=")" +
           nomeLogind + R"("/>
    <allow send_type="signal"/>
    <allow send_type="method_call"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_call"/>
    <allow receive_requested_reply="true" receive_type="method_return"/>
    <allow receive_requested_reply="true" receive_type="error"/>
  </policy>
</busconfig>
)";
}

void exigir(int r, const std::string& operacao) {
    if (r < 0) throw std::runtime_error(operacao + ": " + std::strerror(-r));
}

}  // namespace

BarramentoPrivado::BarramentoPrivado() {
    const auto arquivo = pasta_.caminho() / "sistema.conf";
    std::ofstream(arquivo) << configuracao((pasta_.caminho() / "barramento").string());
    // Forked, the daemon's first process ends once the bus listens, having printed its address and the
    // daemon's pid.
    const Execucao r = executarPrograma(
        "dbus-daemon", {"--config-file=" + arquivo.string(), "--fork", "--print-address=1", "--print-pid=1"},
        pasta_.caminho());
    std::istringstream saida(r.saida);
    saida >> endereco_ >> pid_;
    if (r.codigo != 0 || endereco_.empty() || pid_ <= 0)
        throw std::runtime_error("dbus-daemon não começou: " + r.erros);
}

BarramentoPrivado::~BarramentoPrivado() {
    ::kill(pid_, SIGTERM);
}

void LogindSubstituto::Fechar::operator()(sd_bus* b) const {
    sd_bus_flush_close_unref(b);
}

LogindSubstituto::LogindSubstituto(const std::string& endereco) {
    sd_bus* b = nullptr;
    exigir(sd_bus_new(&b), "sd_bus_new");
    bus_.reset(b);
    exigir(sd_bus_set_address(b, endereco.c_str()), "sd_bus_set_address");
    exigir(sd_bus_set_bus_client(b, 1), "sd_bus_set_bus_client");
    exigir(sd_bus_start(b), "sd_bus_start");
    exigir(sd_bus_request_name(b, nomeLogind, 0), std::string("posse de ") + nomeLogind);
}

LogindSubstituto::~LogindSubstituto() = default;

void LogindSubstituto::prepararSono(bool dormindo, bool comoLogind) {
    sd_bus* b = bus_.get();
    if (!comoLogind) exigir(sd_bus_release_name(b, nomeLogind), std::string("abandono de ") + nomeLogind);
    exigir(sd_bus_emit_signal(b, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", "b", static_cast<int>(dormindo)),
           "PrepareForSleep");
    sd_bus_message* lista = nullptr;
    exigir(sd_bus_call_method(b, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "ListNames", nullptr, &lista, ""),
           "ListNames");
    const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> nomes(lista, sd_bus_message_unref);
    std::vector<std::string> outros;
    const char* proprio = nullptr;
    exigir(sd_bus_get_unique_name(b, &proprio), "sd_bus_get_unique_name");
    exigir(sd_bus_message_enter_container(lista, 'a', "s"), "ListNames");
    const char* nome = nullptr;
    while (sd_bus_message_read(lista, "s", &nome) > 0)
        if (nome[0] == ':' && std::strcmp(nome, proprio) != 0) outros.emplace_back(nome);
    for (const auto& outro : outros) {
        sd_bus_error erro = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(b, outro.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", &erro,
                                         nullptr, "");
        // A connection that has gone meanwhile has nothing left to handle.
        const bool foiEmbora = sd_bus_error_has_name(&erro, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
                               sd_bus_error_has_name(&erro, SD_BUS_ERROR_SERVICE_UNKNOWN);
        sd_bus_error_free(&erro);
        if (!foiEmbora) exigir(r, "Ping a " + outro);
    }
    if (!comoLogind) exigir(sd_bus_request_name(b, nomeLogind, 0), std::string("posse de ") + nomeLogind);
}

}  // namespace teste
