// The local channel's named pipe is open to the local system, administrators and interactive users
// only. Wine applies no access checks, so the test reads back the access list the pipe carries and
// checks each entry.
#include <windows.h>
// aclapi.h needs the declarations of windows.h.
#include <aclapi.h>

#include <gtest/gtest.h>

#include "../../apoio/ambiente.hpp"
#include "plataforma/arquivos.hpp"
#include "rede/servidor_http.hpp"

namespace {

// One expected entry of the access list: who it is for and the exact rights it grants.
struct EntradaEsperada {
    WELL_KNOWN_SID_TYPE quem;
    ACCESS_MASK acesso;  // after generic rights are mapped to the pipe's own
};

// An entry may carry generic bits such as GENERIC_ALL or the specific file rights they stand for.
// Mapping turns both into the same mask, so they compare equal; a mask without generic bits comes
// back unchanged.
ACCESS_MASK mapeado(ACCESS_MASK m) {
    GENERIC_MAPPING mapa{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    MapGenericMask(&m, &mapa);
    return m;
}

// Builds the well-known SID in a buffer of the largest SID size and compares the two. If it cannot
// be built, the answer is false and the check fails.
bool mesmoSid(PSID sid, WELL_KNOWN_SID_TYPE tipo) {
    BYTE esperado[SECURITY_MAX_SID_SIZE];
    DWORD tamanho = sizeof esperado;
    return CreateWellKnownSid(tipo, nullptr, esperado, &tamanho) && EqualSid(sid, esperado);
}

}  // namespace

TEST(CanalLocalWindows, PipeSoParaSistemaAdministradoresEUsuariosInterativos) {
    apoio::PastaTemporaria pasta;
    // Set before the channel opens and kept until the test ends, so that ProgramData points into
    // the temporary folder meanwhile.
    apoio::AmbienteTemporario programData("ProgramData", plataforma::textoCaminho(pasta.caminho()));
    auto servidor = rede::ServidorHTTP::ouvirCanalLocal([](const auto&, auto&) {});
    ASSERT_TRUE(servidor.has_value()) << servidor.error().mensagem();
    // READ_CONTROL is enough to read the access list; no right to read or write pipe data is
    // requested.
    const HANDLE h = CreateFileW(L"\\\\.\\pipe\\TavrinoDozadaVestrio", READ_CONTROL, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The list pointer leads into the descriptor, so the descriptor must outlive its use and is
    // the one block to free.
    const DWORD r = GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &sd);
    CloseHandle(h);
    ASSERT_EQ(r, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "um pipe sem lista de acesso fica aberto a todos";
    const EntradaEsperada esperadas[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                                         {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                                         {WinInteractiveSid, FILE_GENERIC_READ | FILE_GENERIC_WRITE}};
    EXPECT_EQ(dacl->AceCount, std::size(esperadas));
    // Bounded by both counts, so a list of the wrong length fails the check above without reading
    // past either end. Entries are compared by position, so their order matters too.
    for (DWORD i = 0; i < dacl->AceCount && i < std::size(esperadas); ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* permitido = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(permitido->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        // The SID is stored inside the entry, starting at SidStart, so its address serves as the
        // SID pointer.
        EXPECT_TRUE(mesmoSid(const_cast<DWORD*>(&permitido->SidStart), esperadas[i].quem)) << i;
        EXPECT_EQ(mapeado(permitido->Mask), esperadas[i].acesso) << i;
    }
    SECURITY_DESCRIPTOR_CONTROL controle = 0;
    DWORD revisao = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(sd, &controle, &revisao));
    EXPECT_TRUE(controle & SE_DACL_PROTECTED) << "a lista não deve herdar entradas";
    LocalFree(sd);
}
