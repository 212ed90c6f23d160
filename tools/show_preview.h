// quillbrook-show preview: the show played by the player's own system code on the headless screen,
// its presented frames written as an animated GIF in the show's palette, or as PNG files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace showtool {

// Runs the preview command with its arguments (after "preview"); 0 when written, 1 when refused.
int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace showtool
