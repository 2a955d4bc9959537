// The message record exchanged with the biometric server and its JSON form on the wire.
#pragma once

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

// Every field is optional on the wire: empty texts and a zero resolution are left out when writing,
// absent keys stay empty when reading. Field order is key order.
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

    friend bool operator==(const Mensagem&, const Mensagem&) = default;
};

// One JSON object, keys in field order ("tipo" always, the others only when set), and a line feed.
// A resolution that is not a finite number has no JSON form and fails.
nucleo::Resultado<std::string> codificar(const Mensagem& m);

// A JSON object read into a fresh record. Unknown keys are ignored and null counts as absent; any
// other shape (not an object, a key with a value of the wrong type, trailing text) fails.
nucleo::Resultado<Mensagem> decodificar(std::string_view json);

}  // namespace hub
