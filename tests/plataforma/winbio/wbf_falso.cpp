/*
 * Plays a biometric framework from a script, through free functions gathered in one table of
 * function pointers. wbfFalso installs a script and clears the log and flags; the code under test
 * then calls the table, each function notes its name and answers from the script, and chamadas
 * hands the log to the test. The script, log and capture flags are globals shared by all users of
 * the fake, so a test calls wbfFalso before anything else. A blocking capture and its cancellation
 * meet through one mutex and one condition variable.
 */
#include "wbf_falso.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace teste {
namespace {

// Guards the log, both flags and the capture counter. It is not recursive, so a function that
// locks it must call anotar first.
std::mutex m;
std::condition_variable cv;
Roteiro r;
std::vector<std::string> registro;
// Stays true until the next wbfFalso, so a cancel that comes before the capture starts waiting
// still ends it.
bool cancelado = false;
bool capturando = false;
std::size_t capturas = 0;

void anotar(std::string s) {
    std::lock_guard<std::mutex> g(m);
    registro.push_back(std::move(s));
}

// The block must come from malloc because liberar gives it back with free.
void* copiaMalloc(const std::vector<std::uint8_t>& b) {
    void* p = std::malloc(b.size());
    std::memcpy(p, b.data(), b.size());
    return p;
}

// Packs the schemas end to end in one block, while the quantity counts units, not bytes: two
// schemas of 2588 bytes give 5176 bytes and a quantity of 2.
std::int32_t CHAMADA_WINBIO enumerar(std::uint32_t fator, void** unidades, std::size_t* quantidade) {
    anotar("EnumBiometricUnits");
    EXPECT_EQ(fator, 8u);
    // On failure the output arguments stay untouched, so the caller has nothing to free.
    if (r.enumerar < 0) return r.enumerar;
    std::vector<std::uint8_t> todas;
    for (const auto& u : r.unidades)
        todas.insert(todas.end(), u.begin(), u.end());
    *unidades = todas.empty() ? nullptr : copiaMalloc(todas);
    *quantidade = r.unidades.size();
    return r.enumerar;
}

std::int32_t CHAMADA_WINBIO liberar(void* p) {
    anotar("Free");
    std::free(p);
    return 0;
}

std::int32_t CHAMADA_WINBIO abrir(std::uint32_t fator, std::uint32_t pool, std::uint32_t flags,
                                  std::uint32_t* unidades, std::size_t n, const void* banco,
                                  std::uint32_t* sessao) {
    anotar("OpenSession");
    // EXPECT rather than ASSERT in these functions: gtest's ASSERT macros return without a value,
    // which a function with a result cannot do.
    EXPECT_EQ(fator, 8u);
    EXPECT_EQ(pool, 1u);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(unidades, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(banco), 1u);
    *sessao = 42;
    // The session number is written even when this result is a failure; the caller must go by the
    // result and not close that session.
    return r.abrir;
}

std::int32_t CHAMADA_WINBIO fechar(std::uint32_t sessao) {
    anotar("CloseSession");
    EXPECT_EQ(sessao, 42u);
    return r.fechar;
}

std::int32_t CHAMADA_WINBIO obterFoco() {
    anotar("AcquireFocus");
    return r.foco;
}

std::int32_t CHAMADA_WINBIO liberarFoco() {
    anotar("ReleaseFocus");
    return r.liberarFoco;
}

std::int32_t CHAMADA_WINBIO capturar(std::uint32_t sessao, std::uint8_t proposito, std::uint8_t flags,
                                     std::uint32_t* unidade, void** amostra, std::size_t* tamanho,
                                     std::uint32_t* motivo) {
    anotar("CaptureSample");
    EXPECT_EQ(sessao, 42u);
    EXPECT_EQ(proposito, 0u);
    EXPECT_EQ(flags, 0x20u);
    // Taken after anotar, which locks the same mutex. Held from here on, it makes the outputs and
    // the capturando signal one step for a waiting test.
    std::unique_lock<std::mutex> g(m);
    *unidade = capturas < r.dedosEm.size() ? r.dedosEm[capturas] : r.unidadeCapturada;
    // Raised after the lookup above, so the first capture reads index 0. With dedosEm {4, 6} and
    // unidadeCapturada 1, captures report 4, 6, 1, 1.
    ++capturas;
    *motivo = r.motivo;
    capturando = true;
    cv.notify_all();
    if (r.esperarCancelamento) {
        // The wait releases the mutex, which lets cancelar take it and set the flag. The sample
        // outputs are left unset on this path.
        cv.wait(g, [] { return cancelado; });
        return static_cast<std::int32_t>(plataforma::wbf::kCancelada);
    }
    if (r.capturar >= 0 || r.amostraComFalha) {
        *amostra = copiaMalloc(r.amostra);
        *tamanho = r.amostra.size();
    }
    return r.capturar;
}

std::int32_t CHAMADA_WINBIO cancelar(std::uint32_t sessao) {
    anotar("Cancel");
    EXPECT_EQ(sessao, 42u);
    std::lock_guard<std::mutex> g(m);
    cancelado = true;
    cv.notify_all();
    return 0;
}

// Filled by position. Pairs such as fechar and cancelar share a signature, so swapping them would
// still compile.
const plataforma::FuncoesWinBio tabela{enumerar,  liberar,     abrir,    fechar,
                                       obterFoco, liberarFoco, capturar, cancelar};

}  // namespace

// Call it while no capture is running, since it swaps the script and lowers the flags that a
// running capture uses.
const WbfFalso& wbfFalso(Roteiro roteiro) {
    static const WbfFalso falso(tabela);
    std::lock_guard<std::mutex> g(m);
    r = std::move(roteiro);
    registro.clear();
    cancelado = false;
    capturando = false;
    capturas = 0;
    return falso;
}

std::vector<std::string> chamadas() {
    std::lock_guard<std::mutex> g(m);
    return registro;
}

// Has no time limit: it returns at once if a capture has begun since the last reset, and otherwise
// blocks until one does.
void esperarCaptura() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [] { return capturando; });
}

std::vector<std::uint8_t> esquemaUnidade(std::uint32_t id, const std::u16string& instancia,
                                         const std::u16string& descricao, const std::u16string& fabricante,
                                         const std::u16string& modelo, std::uint32_t capacidades,
                                         const std::u16string& serie) {
    // Bytes that no field below writes keep 0xEE, so a reader using a wrong offset meets noise
    // instead of zeros.
    std::vector<std::uint8_t> u(plataforma::wbf::kTamanhoUnidade, 0xEE);
    std::memcpy(u.data(), &id, 4);
    std::memcpy(u.data() + 16, &capacidades, 4);
    auto texto = [&](size_t pos, const std::u16string& s) {
        for (size_t i = 0; i < 256; ++i) {
            // Pads short texts with zeros and cuts at 256 units; a text of exactly 256 gets no
            // terminator.
            const char16_t c = i < s.size() ? s[i] : 0;
            u[pos + 2 * i] = static_cast<std::uint8_t>(c);
            u[pos + 2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        }
    };
    // Each text takes 256 units of 2 bytes, so the offsets step by 512: 20, 532, 1044, 1556, 2068.
    texto(20, instancia);
    texto(532, descricao);
    texto(1044, fabricante);
    texto(1556, modelo);
    texto(2068, serie);
    return u;
}

}  // namespace teste
