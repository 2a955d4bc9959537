// Files and folders of the station's data, with the protection each one needs: the station file is
// readable only by the system and administrators; the data folder is readable by every user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace plataforma {

// Payload of the error of a read whose file does not exist.
struct ArquivoInexistente {};

enum class Protecao {
    arquivoPosto,    // owner Administrators; full access for the system and administrators only
    pastaDados,      // owner Administrators; users may read and list; inherited by what it holds
    pastaPrograma,   // the same as pastaDados: the program's folder, only administrators write there
    arquivoPessoal,  // the user who writes it, and no one else (mode 0600 on Linux)
};

std::filesystem::path caminhoDeTexto(std::string_view utf8);
std::string textoCaminho(const std::filesystem::path& caminho);

// A variable of the process environment, in UTF-8; nothing when it is unset.
std::optional<std::string> variavelAmbiente(const char* nome);

// Where machine-wide program data goes when "ProgramData" is not set.
std::filesystem::path pastaDadosDoSistema();

// The program's data folder: "ConnectorTavrino" in "ProgramData", or in the system's folder above.
std::filesystem::path pastaDoConector();

nucleo::Resultado<std::string> lerArquivo(const std::filesystem::path& caminho);

// What a name holds, looked at without following a link there and without opening what it names (a
// device or a pipe is not opened): nothing (also when a folder on the way is missing), a regular file, a
// folder, a link, or something else (a device, a pipe, a socket).
enum class Ocupante { nada, arquivoComum, pasta, link, outro };
nucleo::Resultado<Ocupante> ocupanteDe(const std::filesystem::path& caminho);

// Payloads of the refusals of lerArquivoComum and gravarArquivoProtegido: what the name holds is not a
// regular file (`pasta`: it is a folder); the file passes the size it may have.
struct NaoEArquivoComum {
    bool pasta = false;
};
struct ArquivoGrandeDemais {};

// Reads a regular file whole, refusing one of more than `limite` bytes before reading past it. A device,
// a pipe or a socket is refused without being read: on Linux it is looked at before it is opened, and the
// open does not wait (a pipe with no writer would hold it forever) and is checked again on what was
// opened. The error of a file that cannot be opened or read is the system's own text.
nucleo::Resultado<std::string> lerArquivoComum(const std::filesystem::path& caminho, std::uintmax_t limite);

// Creates the folder and its missing parents; on Linux with permission bits `modo` (Windows folders
// take their access from their parent or from aplicarACL).
nucleo::Status criarPastas(const std::filesystem::path& pasta, unsigned modo);

// The size of a file, or nothing when it cannot be known.
std::optional<std::uintmax_t> tamanhoArquivo(const std::filesystem::path& caminho);

// Renames `de` to `para`, replacing a file that already has that name.
nucleo::Status renomearSubstituindo(const std::filesystem::path& de, const std::filesystem::path& para);

// A file opened for appending that other processes may read while it is open, and that may be renamed
// while open (the writes follow the renamed file). Each call of `acrescentar` is one write.
class ArquivoAnexavel {
  public:
    virtual ~ArquivoAnexavel() = default;
    virtual void acrescentar(std::string_view texto) = 0;
};

// Created when missing (readable by everyone on Linux).
nucleo::Resultado<std::unique_ptr<ArquivoAnexavel>> abrirParaAcrescentar(
    const std::filesystem::path& caminho);

// Replaces the file's content as one step: a new file, protected from its creation, is written and
// flushed beside the old one and then renamed over it, so a reader sees the old or the new content. The
// new file is created under a fresh name that must not exist yet, so nothing planted in the folder (a
// link to another file) is followed; a link at `caminho` itself is replaced, not written through.
// Temporaries that an earlier writer left behind when it was killed are removed first. A device, a pipe or
// a socket at `caminho` is never replaced: the write fails (NaoEArquivoComum) and leaves it as it was.
nucleo::Status gravarArquivoProtegido(const std::filesystem::path& caminho, std::string_view conteudo,
                                      Protecao protecao);

// Replaces the owner and the access list of a file or folder.
nucleo::Status aplicarACL(const std::filesystem::path& caminho, Protecao protecao);

}  // namespace plataforma
