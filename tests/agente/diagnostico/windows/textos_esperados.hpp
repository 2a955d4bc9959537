// The texts of the station's checks as Windows shows them, for the tests shared by both platforms.
#pragma once

#include <string>

namespace esperado {

inline const std::string kNomeAdministrador = "Permissão de Administrador";
inline const std::string kComAdministrador = "conector rodando como Administrador";
inline const std::string kSemAdministrador = "conector rodando sem Administrador";
inline const std::string kElevar =
    "botão direito no PowerShell (ou no atalho do conector) > Executar como administrador";
// How an error that needs the rights ends.
inline const std::string kRodeComo = " (rode como Administrador)";

}  // namespace esperado
