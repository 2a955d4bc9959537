// Debian's tinyproxy started for one test: its own configuration file and log in a temporary folder,
// listening on a free loopback port, optionally asking for Basic credentials.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "ambiente.hpp"

namespace teste {

class Tinyproxy {
  public:
    static std::optional<std::filesystem::path> programa() {
        for (const char* p : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"}) {
            if (std::filesystem::exists(p)) return p;
        }
        return std::nullopt;
    }

    // `basicAuth`: "usuario senha", or empty for a proxy that asks for nothing.
    explicit Tinyproxy(const std::string& basicAuth = "") : porta_(portaLivre()) {
        const auto conf = pasta_.caminho() / "tinyproxy.conf";
        std::ofstream(conf) << "Port " << porta_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\n"
                            << "LogLevel Connect\n"
                            << (basicAuth.empty() ? "" : "BasicAuth " + basicAuth + "\n");
        const std::string registro = (pasta_.caminho() / "tinyproxy.log").string();
        const std::string exe = programa()->string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl(exe.c_str(), "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        esperarOuvir();
    }
    ~Tinyproxy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    // "http://[credenciais@]127.0.0.1:porta".
    std::string endereco(const std::string& credenciais = "") const {
        return "http://" + (credenciais.empty() ? "" : credenciais + "@") +
               "127.0.0.1:" + std::to_string(porta_);
    }
    bool ouvindo() const { return ouvindo_; }
    std::string registro() const { return apoio::lerTexto(pasta_.caminho() / "tinyproxy.log"); }

  private:
    static unsigned short portaLivre() {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
        return a.local_endpoint().port();
    }

    // Until the port accepts a connection or the program has ended; a slow start is waited for, not timed.
    void esperarOuvir() {
        for (int tentativa = 0; tentativa < 400; ++tentativa) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            boost::system::error_code ec;
            s.connect({boost::asio::ip::address_v4::loopback(), porta_}, ec);
            if (!ec) {
                ouvindo_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    apoio::PastaTemporaria pasta_;
    unsigned short porta_;
    pid_t pid_ = -1;
    bool ouvindo_ = false;
};

}  // namespace teste
