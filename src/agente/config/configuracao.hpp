// The station file "posto.json": the server address and the station token, encrypted for this
// computer, in the machine-wide program-data folder; and which value wins when a setting comes from
// several places.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "nucleo/erro.hpp"

namespace agente {

// The platform's biometric server, the last candidate for the server address.
inline constexpr const char* servidorPadrao = "wss://biometria.tavrinodidora.com.br/biometria/agente";

struct ConfigPosto {
    std::string url;
    std::string token;
    std::string leitor{};  // the identity of the reader the station captures from; empty: any reader
    // The station's own proxy, "http://[usuario:senha@]host:porta"; empty: the system's settings decide.
    std::string proxy{};
    std::optional<int> qualidadeMinima{};  // the grade 1 to 100 every capture must reach; none: any
};

// The program's data folder: "ConnectorTavrino" in the machine-wide program-data folder.
std::filesystem::path pastaDados();
std::filesystem::path caminhoConfigPosto();

// A missing file is an empty configuration. On any error every value is empty.
nucleo::Resultado<ConfigPosto> lerConfigPosto(const std::filesystem::path& caminho);

// The address and the token; the reader chosen and the proxy the file holds stay (they belong to the
// computer, not to the server or the pairing).
nucleo::Status salvarConfigPosto(const std::filesystem::path& caminho, const std::string& url,
                                 const std::string& token);

// The grade every capture must reach before it is sent (none: the first capture is sent); the other
// values stay.
nucleo::Status salvarQualidadeMinimaDoPosto(const std::filesystem::path& caminho, std::optional<int> minimo);
// The reader the station captures from (its identity; empty: any reader); the other values stay.
nucleo::Status salvarLeitorDoPosto(const std::filesystem::path& caminho, const std::string& leitor);

// Stores the station's proxy (empty: none), its user and password sealed as the token is; the other
// values stay, and a file that cannot be read is not overwritten.
nucleo::Status salvarProxyPosto(const std::filesystem::path& caminho, const std::string& proxy);

// The server address and the station token as one place gives them; either may be blank.
struct CandidatoConfig {
    std::string url{};
    std::string token{};
};

// Every place the address and the token may come from, in the order they win.
struct CandidatosConfig {
    CandidatoConfig linha{};                 // the command line
    CandidatoConfig ambiente{};              // BIOMETRIA_SERVIDOR_URL and BIOMETRIA_POSTO_TOKEN
    CandidatoConfig arquivo{};               // the station file
    std::string urlPadrao = servidorPadrao;  // the last one for the address
};

// First non-blank candidate of each value, trimmed. No reader: only the file names one.
ConfigPosto resolverConfig(const CandidatosConfig& candidatos);

struct ConfigEfetiva {
    ConfigPosto config;
    std::optional<nucleo::Erro> erroArquivo;  // the file's values then counted as empty
};

// The command line's values, the environment variables and the station file, resolved; the reader and
// the proxy (and the minimum grade) are the file's.
ConfigEfetiva configuracaoEfetiva(const CandidatoConfig& linha);

}  // namespace agente
