// The quillbrook-show command: pack a show onto a player, describe a show, move a show onto another player.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/show_maker.h"

namespace showtool {

// Runs the command with its arguments (without the program's name); answers the exit code:
// 0 when done, 1 when refused (the reason on err, and nothing written).
int RunShowTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace showtool
