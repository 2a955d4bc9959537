/*
 * Runs the Node.js test server as a child process joined by two pipes: command lines go to its
 * standard input and JSON event lines come back from its standard output. The constructor returns
 * only once the "ouvindo" event has given the port, so url() works from then on. The waiting
 * methods read through proximaLinha, which leaves the bytes after the returned line in pendente_
 * for the next call. An event skipped while waiting for another name is gone, so tests must wait
 * in the order the events arrive.
 */
#include "servidor_node.hpp"

#include <algorithm>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace teste {

ServidorNode::ServidorNode(const std::vector<std::string>& argumentos) {
    // Process id and object address together keep apart the folders of servers alive at the same
    // time, in one test process or in several.
    pasta_ =
        std::filesystem::temp_directory_path() / ("vestrio-node-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(pasta_);
    std::vector<std::string> args = {VESTRIO_NODE, VESTRIO_SERVIDOR_TESTE, "--porta", "0",
                                     "--pasta",    pasta_.string()};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    int paraFilho[2], doFilho[2];
    if (::pipe(paraFilho) != 0 || ::pipe(doFilho) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(paraFilho[0], 0);
        ::dup2(doFilho[1], 1);
        ::close(paraFilho[1]);
        ::close(doFilho[0]);
        // execv needs a null-terminated array of mutable pointers; these point into args, which
        // must therefore stay unchanged until the call.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(paraFilho[0]);
    ::close(doFilho[1]);
    entrada_ = paraFilho[1];
    saida_ = doFilho[0];
    const auto ouvindo = esperar("ouvindo");
    if (ouvindo.empty()) throw std::runtime_error("o servidor Node não começou a ouvir");
    porta_ = static_cast<int>(ouvindo.at("porta").as_int64());
}

ServidorNode::~ServidorNode() {
    ::close(entrada_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(saida_);
    // The child has been waited for by now, so it can no longer write here; with the error code, a
    // failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

std::string ServidorNode::url(const std::string& caminho) const {
    return "ws://127.0.0.1:" + std::to_string(porta_) + caminho;
}

void ServidorNode::comando(const std::string& linha) {
    const std::string s = linha + "\n";
    if (::write(entrada_, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
        throw std::runtime_error("comando não enviado");
}

std::string ServidorNode::proximaLinha(std::chrono::steady_clock::time_point limite) {
    for (;;) {
        if (const auto fim = pendente_.find('\n'); fim != std::string::npos) {
            std::string linha = pendente_.substr(0, fim);
            pendente_.erase(0, fim + 1);
            return linha;
        }
        // Recomputed on each turn, so output arriving in pieces does not extend the deadline.
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return {};
        pollfd p{saida_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(resta.count())) <= 0) return {};
        char buf[4096];
        const ssize_t n = ::read(saida_, buf, sizeof buf);
        if (n <= 0) return {};
        pendente_.append(buf, static_cast<std::size_t>(n));
    }
}

boost::json::object ServidorNode::esperar(const std::string& nome, std::chrono::milliseconds limite) {
    return esperarUmDe({nome}, limite);
}

boost::json::object ServidorNode::esperarUmDe(const std::vector<std::string>& nomes,
                                              std::chrono::milliseconds limite) {
    // One deadline covers all the skipped lines: with a limit of 10 s, 9 s spent on other events
    // leave 1 s.
    const auto ate = std::chrono::steady_clock::now() + limite;
    for (;;) {
        const std::string linha = proximaLinha(ate);
        if (linha.empty()) return {};
        boost::system::error_code ec;
        auto v = boost::json::parse(linha, ec);
        if (ec || !v.is_object()) continue;
        const auto* evento = v.as_object().if_contains("evento");
        if (evento != nullptr && evento->is_string() &&
            std::ranges::find(nomes, std::string_view(evento->get_string())) != nomes.end())
            return v.as_object();
    }
}

}  // namespace teste
