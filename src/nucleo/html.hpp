// Text put into HTML: element text or a quoted attribute value.
#pragma once

#include <string>
#include <string_view>

namespace nucleo {

// & < > " and ' as character references: safe in element text and in quoted attribute values.
std::string escaparHTML(std::string_view texto);

}  // namespace nucleo
