# Script mode: writes SAIDA, a C++ source that holds every file of PASTA, and each file listed in
# GERADOS (files made by the build), as a byte string under the name PREFIXO + file name, with the
# lookup declared in agente/bandeja/arquivos_ui.hpp.
#   cmake -DPASTA=<folder> [-DGERADOS=<file;file>] -DPREFIXO=ui/ -DSAIDA=<file.cpp> -P embutir_arquivos.cmake
file(GLOB _arquivos LIST_DIRECTORIES false ${PASTA}/*)
list(FILTER _arquivos EXCLUDE REGEX "/CMakeLists\\.txt$")
list(APPEND _arquivos ${GERADOS})
list(SORT _arquivos)

set(_tabela "")
foreach(_caminho IN LISTS _arquivos)
  get_filename_component(_nome ${_caminho} NAME)
  file(READ ${_caminho} _hex HEX)
  file(SIZE ${_caminho} _tamanho)
  # Every byte as \xNN: the next escape always starts with a backslash, so no two ever merge.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _bytes "${_hex}")
  string(APPEND _tabela "    {\"${PREFIXO}${_nome}\", std::string_view(\"${_bytes}\", ${_tamanho})},\n")
endforeach()

set(_fonte [=[
// Made by cmake/embutir_arquivos.cmake from the files of the ui folder; do not edit.
#include "agente/bandeja/arquivos_ui.hpp"

#include <utility>

namespace agente {
namespace {

constexpr std::pair<std::string_view, std::string_view> arquivos[] = {
@_tabela@};

}  // namespace

std::optional<std::string_view> arquivoUI(std::string_view nome) {
    for (const auto& [n, dados] : arquivos)
        if (n == nome) return dados;
    return std::nullopt;
}

}  // namespace agente
]=])
# Written every time, so the build's record of the output is always newer than the files it holds.
string(CONFIGURE "${_fonte}" _fonte @ONLY)
file(WRITE ${SAIDA} "${_fonte}")
