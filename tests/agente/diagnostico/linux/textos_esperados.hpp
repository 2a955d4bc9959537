// The texts of the station's checks as Linux shows them, for the tests shared by both platforms.
#pragma once

#include <string>

namespace esperado {

inline const std::string kNomeAdministrador = "Permissão de root (administrador)";
inline const std::string kComAdministrador = "conector rodando como root (administrador)";
inline const std::string kSemAdministrador = "conector rodando sem root (administrador)";
inline const std::string kElevar =
    "rode o comando com sudo na frente (por exemplo: sudo vestrio diagnosticar)";
// How an error that needs the rights ends.
inline const std::string kRodeComo = " (rode como root (administrador))";

}  // namespace esperado
