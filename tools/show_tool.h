// The quillbrook-show command: pack a show onto a player, describe a show, move a show onto another player.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace showtool {

// Runs the command with its arguments (without the program's name); answers the exit code:
// 0 when done, 1 when refused (the reason on err, and nothing written).
int RunShowTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The message as the show stores it: UTF-8 turned into the single-byte Windows-1252 text the
// player draws. False with the reason otherwise, also for text that is not UTF-8.
bool EncodeMessage(const std::string& text, std::string& bytes, std::string& error);

}  // namespace showtool
