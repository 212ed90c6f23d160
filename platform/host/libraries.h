// Host stand-in internals: the screen's and the fonts' libraries, loaded on first use (libraries.cpp).
#pragma once

#include <string>

namespace host {

// Loads SDL and finds every function the host calls; false, and why, when that cannot be done. The
// screen asks first: no call of SDL may come before it succeeded.
bool LoadSdl(std::string* why);

}  // namespace host
