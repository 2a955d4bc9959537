// Any bytes as a message from the server (text and binary frames reach the same reader): no crash, and
// a record that was read writes out as JSON that reads back. When every text field is valid UTF-8 the
// texts read back are the same: the writer escapes them losslessly. Invalid UTF-8 is kept on reading but
// written as U+FFFD, so only readability is asked then. The resolution is written in its shortest exact
// form, but Boost.JSON 1.81 reads over a quarter of all doubles one or two units in the last place off
// (2.8999999999999998e+78 reads as 2.9000000000000002e+78), so it must only come back within that.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "hub/mensagem.hpp"
#include "nucleo/utf.hpp"

namespace {

bool utf8Valido(std::string_view s) {
    while (!s.empty()) {
        const auto [runa, tamanho] = nucleo::decodificarRunaUTF8(s);
        if (runa == nucleo::kRunaInvalida && tamanho == 1) return false;
        s.remove_prefix(tamanho);
    }
    return true;
}

bool textosValidos(const hub::Mensagem& m) {
    for (const std::string* s : {&m.TipoDesconhecido, &m.Token, &m.PedidoID, &m.ImagemPNG, &m.Codigo,
                                 &m.NomePC, &m.IPLocal, &m.Leitor})
        if (!utf8Valido(*s)) return false;
    return true;
}

// At most two representable doubles apart.
bool quaseIgual(double a, double b) {
    for (int passo = 0; passo < 2 && a != b; ++passo)
        a = std::nextafter(a, b);
    return a == b;
}

bool mesmoRegistro(const hub::Mensagem& lida, const hub::Mensagem& relida) {
    hub::Mensagem comResolucaoLida = relida;
    comResolucaoLida.DPI = lida.DPI;
    return comResolucaoLida == lida && quaseIgual(lida.DPI, relida.DPI);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    const auto lida = hub::decodificar(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
    if (!lida) return 0;
    const auto escrita = hub::codificar(*lida);
    if (!escrita) return 0;  // a resolution with no JSON form (out of range)
    const auto relida = hub::decodificar(*escrita);
    if (!relida || (textosValidos(*lida) && !mesmoRegistro(*lida, *relida))) __builtin_trap();
    return 0;
}
