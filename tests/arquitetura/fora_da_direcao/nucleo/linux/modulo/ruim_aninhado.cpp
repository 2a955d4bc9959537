// The same inside a folder of a module's platform part, where a shared object's sources may live.
#include "hub/mensagem.hpp"
