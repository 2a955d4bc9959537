// The files of the ui folder (browser panel page, script, style, images and tray icons), built into the
// executable.
#pragma once

#include <optional>
#include <string_view>

namespace agente {

// The bytes of the embedded file with this name ("ui/app.js"), or nothing.
std::optional<std::string_view> arquivoUI(std::string_view nome);

}  // namespace agente
