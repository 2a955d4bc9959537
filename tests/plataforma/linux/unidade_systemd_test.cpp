// The service's systemd unit, checked by systemd's own tools: the unit is valid and can be enabled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../../apoio/ambiente.hpp"
#include "plataforma/linux/unidade_systemd.hpp"

using namespace plataforma;

namespace {

int rodar(const std::string& comando, const std::filesystem::path& saida) {
    return std::system((comando + " >" + saida.string() + " 2>&1").c_str());
}

}  // namespace

TEST(UnidadeSystemd, ValidaEHabilitavelComCaminhoComEspacos) {
    apoio::PastaTemporaria pasta;
    const auto exe = pasta.caminho() / "pasta com espaço" / "vestrio 100%";
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file("/bin/true", exe);
    const DefinicaoServico d{"TavrinoDozadaVestrio", "Tavrino Didora — Vestrio", "Liga o leitor", "servico"};
    const std::string unidade = textoUnidadeSystemd(d, exe.string());
    EXPECT_NE(unidade.find("ExecStart=\"" + pasta.caminho().string() +
                           "/pasta com espaço/vestrio 100%%\" \"servico\"\n"),
              std::string::npos)
        << unidade;

    const auto raiz = pasta.caminho() / "raiz";
    const auto arquivo = raiz / "etc/systemd/system/TavrinoDozadaVestrio.service";
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << unidade;

    const auto saida = pasta.caminho() / "saida.txt";
    EXPECT_EQ(rodar("systemd-analyze verify '" + arquivo.string() + "'", saida), 0) << apoio::lerTexto(saida);
    EXPECT_EQ(apoio::lerTexto(saida), "") << "systemd-analyze reclamou da unidade";
    ASSERT_EQ(rodar("systemctl --root='" + raiz.string() + "' enable TavrinoDozadaVestrio.service", saida), 0)
        << apoio::lerTexto(saida);
    EXPECT_TRUE(std::filesystem::is_symlink(raiz / "etc/systemd/system/multi-user.target.wants" /
                                            "TavrinoDozadaVestrio.service"));
}
