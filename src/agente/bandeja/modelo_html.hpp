// A small HTML template: literal markup with fields written {{Nome}}. A field's value is put in as
// escaped text, or as markup when the program itself supplies it (an embedded image, never user data).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/erro.hpp"

namespace agente {

struct ValorHTML {
    std::string_view conteudo;
    bool marcacaoConfiavel = false;  // true: put in as it is; false: escaped as text
};

class ModeloHTML {
  public:
    // Reads the template; a field whose name is not in `campos`, or a {{ without its }}, is an error.
    static nucleo::Resultado<ModeloHTML> analisar(std::string_view texto,
                                                  std::span<const std::string_view> campos);

    // The filled page; `valores` holds one value per field name, in the order given to analisar.
    std::string preencher(std::span<const ValorHTML> valores) const;

  private:
    struct Trecho {
        std::string literal;
        std::size_t campo;  // the field that follows the literal; semCampo after the last literal
    };
    static constexpr std::size_t semCampo = static_cast<std::size_t>(-1);
    std::vector<Trecho> trechos_;
};

}  // namespace agente
