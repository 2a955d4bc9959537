// The reason phrases of the registered HTTP status codes.
#pragma once

#include <string>

namespace rede {

// The standard English reason phrase of a status ("Not Found"); empty for a code without one.
std::string frasePadraoHTTP(int status);

}  // namespace rede
