// The console commands' option parser. Options come before the positional arguments; each is written
// with one or two hyphens, its value as the next argument or after "="; a flag takes no value.
// On a parse error or on -h / -help it writes the message and the option listing to `saidaErros`.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nucleo/erro.hpp"

namespace nucleo {

class ConjuntoOpcoes {
  public:
    ConjuntoOpcoes(std::string nome, std::ostream& saidaErros) : nome_(std::move(nome)), saida_(saidaErros) {}

    // Each definition returns where the parsed value will be kept.
    std::string& texto(const std::string& nome, std::string padrao, std::string ajuda);
    bool& sinalizador(const std::string& nome, bool padrao, std::string ajuda);
    double& real(const std::string& nome, double padrao, std::string ajuda);

    Status analisar(const std::vector<std::string>& args);

    // Whether the option was on the command line, even with an empty value.
    bool foiDada(const std::string& nome) const;

    // The positional arguments left after the options.
    const std::vector<std::string>& argumentos() const { return restantes_; }

    // "Usage of NAME:" and one entry per option, in alphabetical order.
    void imprimirUso() const;

  private:
    enum class Tipo { texto, sinalizador, real };
    struct Opcao {
        Tipo tipo;
        std::string ajuda;
        std::string textoPadrao;
        bool padraoVazio;
        std::string valorTexto;
        bool valorSinal = false;
        double valorReal = 0;
        bool dada = false;
    };

    Opcao& definir(const std::string& nome, Tipo tipo, std::string ajuda, std::string textoPadrao,
                   bool padraoVazio);
    Status falhar(std::string mensagem) const;
    Status atribuir(const std::string& nome, Opcao& o, const std::string& valor) const;

    std::string nome_;
    std::ostream& saida_;
    std::map<std::string, Opcao> opcoes_;
    std::vector<std::string> restantes_;
};

// Returned when -h or -help was given: "flag: help requested".
const Erro& errAjudaPedida();

}  // namespace nucleo
