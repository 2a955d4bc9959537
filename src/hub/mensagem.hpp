// The message record exchanged with the biometric server and its JSON form on the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace hub {

// The kinds of message the station and the server exchange, each written as its own word in "tipo"
// ("ola", "parear", ...). A word this version does not know reads as `desconhecido`: the callers leave
// such a message aside.
enum class TipoMensagem {
    desconhecido,
    ola,       // station: opens a session with its token
    parear,    // station: asks to be paired, with its name and local address
    codigo,    // server: the pairing code to show
    pareado,   // server: the station's token, once the code was accepted
    capturar,  // server: a capture request
    captura,   // station: the image a request asked for
    erro,      // station: a request that ended without an image, and why
};

// What an "erro" message's Codigo says about the capture request it names.
inline constexpr char codigoFalhaCaptura[] = "falha_captura";
inline constexpr char codigoSubstituidoPorNovoPedido[] = "substituido_por_novo_pedido";

// Every field is optional on the wire: empty texts, a zero resolution and absent numbers are left out
// when writing, absent keys stay empty when reading. Field order is key order, but for the later
// additions at the end of the record, which are written right after "dpi".
struct Mensagem {
    TipoMensagem Tipo = TipoMensagem::desconhecido;
    // The "tipo" of a `desconhecido` message as it was read (empty when absent), written back as it is.
    std::string TipoDesconhecido{};
    std::string Token{};
    std::string PedidoID{};
    std::string ImagemPNG{};  // PNG bytes in standard base64
    double DPI = 0;
    std::string Codigo{};
    std::string NomePC{};
    std::string IPLocal{};
    // Later additions, keys "qualidade", "minucias", "leitor" and "qualidade_minima" in this order.
    std::optional<int> Qualidade{};  // the grade 0 to 100 of the image sent
    std::optional<int> Minucias{};   // the minutiae found in it
    std::string Leitor{};            // the identity of the reader that took it
    // The grade a capture request asks the image to reach, 0 to 100. Read from any JSON number: one
    // outside 0 to 100 counts as absent, a fraction asks for the next whole grade (a grade is whole).
    std::optional<int> QualidadeMinima{};

    friend bool operator==(const Mensagem&, const Mensagem&) = default;
};

// One JSON object, keys in field order ("tipo" always, the others only when set), and a line feed.
// A resolution that is not a finite number has no JSON form and fails.
nucleo::Resultado<std::string> codificar(const Mensagem& m);

// A JSON object read into a fresh record. Unknown keys are ignored and null counts as absent; any
// other shape (not an object, a key with a value of the wrong type, trailing text) fails.
nucleo::Resultado<Mensagem> decodificar(std::string_view json);

}  // namespace hub
