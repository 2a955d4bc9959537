// The device query: reading PowerShell's answer, and the whole query through a stand-in for
// powershell.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "agente/diagnostico/leitor_usb.hpp"
#include "plataforma/windows/dispositivos_pnp.hpp"
#include "plataforma/windows/texto_windows.hpp"

using plataforma::DispositivoPnP;

namespace {

// Compares the two lists position by position, so order counts as well as content; caso only
// labels the failure messages.
void esperarIguais(const std::vector<DispositivoPnP>& a, const std::vector<DispositivoPnP>& b,
                   const char* caso) {
    // A fatal assertion returns from this helper alone. That keeps the loop from reading past the
    // end of a shorter b, while the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << caso;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].ID, b[i].ID) << caso;
        EXPECT_EQ(a[i].Nome, b[i].Nome) << caso;
        EXPECT_EQ(a[i].Classe, b[i].Classe) << caso;
        EXPECT_EQ(a[i].CodigoErro, b[i].CodigoErro) << caso;
    }
}

const std::wstring kFalso = std::filesystem::path(VESTRIO_POWERSHELL_FALSO).wstring();

// The stand-in's answer for the length of a scope, in UTF-16 (the narrow environment functions would read
// a UTF-8 text in the ANSI code page).
class SaidaDoFalso {
  public:
    explicit SaidaDoFalso(const std::string& saida, const wchar_t* codigo = nullptr) {
        SetEnvironmentVariableW(L"VESTRIO_PNP_SAIDA", plataforma::amplo(saida).c_str());
        SetEnvironmentVariableW(L"VESTRIO_PNP_CODIGO", codigo);
    }
    // Removes both variables instead of restoring earlier values, so two objects alive at once
    // would disturb each other: the first one destroyed clears the answer of the other.
    ~SaidaDoFalso() {
        SetEnvironmentVariableW(L"VESTRIO_PNP_SAIDA", nullptr);
        SetEnvironmentVariableW(L"VESTRIO_PNP_CODIGO", nullptr);
    }
    // A copy's destructor would clear the variables while the original is still in scope.
    SaidaDoFalso(const SaidaDoFalso&) = delete;
    SaidaDoFalso& operator=(const SaidaDoFalso&) = delete;
};

}  // namespace

// No text and blank text mean no devices, and a lone object counts as a list of one, the form
// ConvertTo-Json gives a single result. Null or absent fields become "" and 0, key names match in
// any case ("deviceid") and unknown keys such as "Outro" are skipped.
TEST(InterpretarSaidaPnP, FormasDaResposta) {
    const struct {
        const char* nome;
        const char* saida;
        std::vector<DispositivoPnP> esperado;
    } casos[] = {
        {"vazia", "", {}},
        {"só brancos", " \r\n\t", {}},
        {"um objeto só",
         "{\"DeviceID\":\"USB\\\\VID_1162&PID_2200\\\\5&2F\",\"Name\":\"SecuGen Hamster Pro "
         "20\",\"PNPClass\":"
         "\"Biometric\",\"ConfigManagerErrorCode\":0}\r\n",
         {{"USB\\VID_1162&PID_2200\\5&2F", "SecuGen Hamster Pro 20", "Biometric", 0}}},
        {"lista com nulos, campos ausentes e a mais",
         "[{\"DeviceID\":\"USB\\\\VID_05BA&PID_000A\\\\1\",\"Name\":null,\"PNPClass\":null,"
         "\"ConfigManagerErrorCode\":28,\"Outro\":[1]},{\"deviceid\":\"ACPI\\\\X\","
         "\"ConfigManagerErrorCode\":null}]",
         {{"USB\\VID_05BA&PID_000A\\1", "", "", 28}, {"ACPI\\X", "", "", 0}}},
        {"lista vazia", "[]", {}},
    };
    for (const auto& c : casos) {
        const auto r = plataforma::interpretarSaidaPnP(c.saida);
        ASSERT_TRUE(r.has_value()) << c.nome << ": " << r.error().mensagem();
        esperarIguais(*r, c.esperado, c.nome);
    }
}

// Plain error text, elements that are not objects, a bare string, wrongly typed fields and a list
// cut short must all be refused. Null is accepted for Name, but the number 5 is not, and neither
// is "28" as text for the error code.
TEST(InterpretarSaidaPnP, RespostasInesperadas) {
    for (const char* saida : {"Get-CimInstance : Access denied", "[1, 2]", "{\"Name\": 5}", "\"texto\"",
                              "{\"ConfigManagerErrorCode\": \"28\"}", "[{\"DeviceID\":\"x\"}"}) {
        const auto r = plataforma::interpretarSaidaPnP(saida);
        ASSERT_FALSE(r.has_value()) << saida;
        // rfind with position 0 yields 0 only when the message begins with this prefix; what
        // follows it is left open.
        EXPECT_EQ(r.error().mensagem().rfind("resposta de dispositivos inesperada: ", 0), 0u)
            << r.error().mensagem();
    }
}

TEST(CaminhoPowerShell, NaPastaDoSistema) {
    wchar_t sistema[MAX_PATH];
    const UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
    EXPECT_EQ(plataforma::caminhoPowerShell(),
              std::wstring(sistema, n) + L"\\WindowsPowerShell\\v1.0\\powershell.exe");
}

TEST(ConsultarDispositivosPnP, PeloProgramaComAsQuatroPalavras) {
    SaidaDoFalso saida(
        "{\"DeviceID\":\"USB\\\\VID_1162&PID_2200\\\\1\",\"Name\":\"Leitor "
        "biométrico\",\"PNPClass\":\"Biometric\","
        "\"ConfigManagerErrorCode\":0}");
    const auto r = plataforma::consultarDispositivosPnP(kFalso);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    esperarIguais(*r, {{"USB\\VID_1162&PID_2200\\1", "Leitor biométrico", "Biometric", 0}}, "um leitor");
}

TEST(ConsultarDispositivosPnP, SemSaidaNenhumDispositivo) {
    SaidaDoFalso saida("");
    const auto r = plataforma::consultarDispositivosPnP(kFalso);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_TRUE(r->empty());
    EXPECT_EQ(agente::classificarLeitorUSB(*r).Detalhe, "Nenhum leitor de digital conectado");
}

// The output "[]" is valid by itself, so the first failure can come only from the exit code.
TEST(ConsultarDispositivosPnP, ProgramaQueFalhaOuNaoExiste) {
    SaidaDoFalso saida("[]", L"1");
    const auto falhou = plataforma::consultarDispositivosPnP(kFalso);
    ASSERT_FALSE(falhou.has_value());
    EXPECT_EQ(falhou.error().mensagem(), "consulta de dispositivos falhou: exit status 1");

    // The folder is missing too, hence ERROR_PATH_NOT_FOUND and not the error for a missing file.
    const auto ausente = plataforma::consultarDispositivosPnP(L"C:\\nao\\existe\\powershell.exe");
    ASSERT_FALSE(ausente.has_value());
    EXPECT_EQ(ausente.error().mensagem(),
              "consulta de dispositivos falhou: C:\\nao\\existe\\powershell.exe: " +
                  plataforma::textoErroWindows(ERROR_PATH_NOT_FOUND));

    // The same failure seen through the check: it passes with a warning, since a query that cannot
    // run says nothing about the reader.
    const auto v = agente::verificarLeitorUSB(
        [] { return plataforma::consultarDispositivosPnP(L"C:\\nao\\existe.exe"); });
    EXPECT_TRUE(v.OK);
    EXPECT_TRUE(v.Aviso);
    EXPECT_EQ(
        v.Detalhe.rfind("não foi possível consultar os dispositivos (consulta de dispositivos falhou: ", 0),
        0u)
        << v.Detalhe;
}
