// Who may change the executable that a service would run, read from access lists: only SYSTEM,
// Administrators, TrustedInstaller, CREATOR OWNER and administrators' accounts may change the file or
// what its folder holds; further up, only they may rename or delete what a folder holds. Wine keeps no
// access lists of its own (it answers from the Unix permission bits, its user an administrator), so the
// rule is checked on descriptors made from SDDL text, and on a file whose descriptor lets everyone write.
#include "plataforma/windows/local_protegido.hpp"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <fstream>

#include "../../apoio/ambiente.hpp"
#include "plataforma/local_protegido.hpp"
#include "plataforma/windows/descritor_sddl.hpp"

using namespace plataforma;

TEST(LocalProtegidoWindows, DescritoresDeSDDL) {
    const std::wstring instalador = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    struct Caso {
        std::wstring sddl;
        bool permitePerto;  // the file, or the folder that holds it
        bool permiteAcima;  // a folder further up
    };
    const Caso casos[] = {
        // Program Files: administrators and the system write, users read and run.
        {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)", false, false},
        {L"D:P(A;;FA;;;SY)(A;;FA;;;" + instalador + L")(A;;0x1200a9;;;WD)", false, false},
        // C:\ as Windows makes it: every signed-in user may add folders to it, which replaces nothing above.
        {L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
         true, false},
        // A user's own folder, as Downloads.
        {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)", true, true},
        {L"D:P(A;;FA;;;SY)(A;;0x1200a9;;;BU)(A;;0x2;;;BU)", true, false},  // write data, add a file
        {L"D:P(A;;FA;;;SY)(A;;0x40;;;WD)", true, true},                    // delete children
        {L"D:P(A;;FA;;;SY)(A;;SD;;;BU)", true, true},                      // delete
        {L"D:P(A;;FA;;;SY)(A;;WD;;;BU)", true, true},                      // change the list
        {L"D:P(A;;FA;;;SY)(A;;WO;;;BU)", true, true},                      // change the owner
        {L"D:P(A;;FA;;;SY)(A;;GW;;;BU)", true, false},                     // generic write
        {L"D:P(A;;FA;;;SY)(A;;GA;;;IU)", true, true},                      // generic all
        {L"D:P(A;;FA;;;SY)(A;OICIIO;FA;;;BU)", false, false},              // only for what is below
        {L"D:P(A;;FA;;;SY)(D;;FA;;;BU)", false, false},                    // a denial grants nothing
    };
    for (const Caso& c : casos) {
        DescritorSDDL sd(c.sddl.c_str());
        ASSERT_NE(sd.get(), nullptr) << "SDDL inválido (" << sd.erro() << ")";
        const std::string texto(c.sddl.begin(), c.sddl.end());
        EXPECT_EQ(descritorPermiteAlterar(sd.get(), false), c.permitePerto) << texto;
        EXPECT_EQ(descritorPermiteAlterar(sd.get(), true), c.permiteAcima) << texto;
    }
}

// A descriptor without an access list lets everyone do everything.
TEST(LocalProtegidoWindows, DescritorSemListaPermiteTudo) {
    SECURITY_DESCRIPTOR sd{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    EXPECT_TRUE(descritorPermiteAlterar(&sd, false));
    EXPECT_TRUE(descritorPermiteAlterar(&sd, true));
}

// A file whose descriptor lets everyone write it is refused, and is the path named.
TEST(LocalProtegidoWindows, ArquivoComDescritorGravavelPorTodos) {
    apoio::PastaTemporaria pasta;
    const auto arquivo = pasta.caminho() / "Vestrio.exe";
    std::ofstream(arquivo, std::ios::binary) << "programa";
    DescritorSDDL sd(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)");
    ASSERT_NE(sd.get(), nullptr);
    BOOL presente = FALSE, padrao = FALSE;
    PACL lista = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.get(), &presente, &lista, &padrao));
    std::wstring nome = arquivo.wstring();
    ASSERT_EQ(SetNamedSecurityInfoW(nome.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, lista, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));

    const auto r = caminhoAlteravelPorOutros(arquivo);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(*r, std::filesystem::canonical(arquivo));
}
