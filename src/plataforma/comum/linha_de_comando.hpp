// Windows command-line quoting: the parameter string that the system's own parser
// (CommandLineToArgvW, the C runtime) splits back into exactly the same arguments.
#pragma once

#include <string>
#include <vector>

namespace plataforma {

std::string juntarArgs(const std::vector<std::string>& args);

}  // namespace plataforma
