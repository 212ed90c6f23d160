// A show's picture from a file's bytes: decoded as a viewer shows it, and a GIF's own pixels and
// palette beside it when the player can show them as they are.
#pragma once

#include <string>

#include "tools/show_maker.h"

namespace showtool {

// Decodes frame `frame` of the picture for the show maker; gif holds a GIF's own picture, which
// out points at when there is one. False with the reason (a phrase that follows the picture's name).
bool ReadShowPicture(const Bytes& bytes, int frame, MakerPicture& out, PreparedGif& gif, std::string& error);

}  // namespace showtool
