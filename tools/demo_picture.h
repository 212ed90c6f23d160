// The demo show's picture: a quill dipping into a brook at sunset, drawn in 256 palette colours.
#pragma once

#include "tools/gif_check.h"

namespace showtool {

constexpr int kDemoSize = 100;
constexpr int kDemoTransparent = 250;  // outside the badge; also the text colour, a warm gold
constexpr int kDemoBackground = 0;     // deep navy, the screen behind the sprites

IndexedPicture DrawDemoPicture();

}  // namespace showtool
