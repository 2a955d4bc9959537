// An include against the direction of the dependencies, for the checker to report.
#include "hub/url.hpp"
