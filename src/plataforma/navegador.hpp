// Handing things to the user's desktop programs: a web address to the default browser (explorer.exe
// on Windows, xdg-open on Linux) and a text file to the text viewer (notepad.exe on Windows, xdg-open
// on Linux). The address or path goes to the program as one argument, never through a shell; the
// program is not waited for.
//
// An address may carry a secret. On Windows only the same user and administrators can read a process's
// command line, so it goes there as it is. On Linux every user can (ps), so the browser gets instead a
// short-lived page readable by this user only that leads to the address.
#pragma once

#include <filesystem>
#include <string>

#include "nucleo/erro.hpp"

namespace plataforma {

nucleo::Status abrirEndereco(const std::string& endereco);

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo);

}  // namespace plataforma
