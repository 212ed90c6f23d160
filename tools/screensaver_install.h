// quillbrook-show install / uninstall: a Linux show as a display mode of XScreenSaver and the desktops' savers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace showtool {

// The commands, with their arguments after the command's name; 0 when done, 1 when refused (the
// reason on err, and nothing written).
int InstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int UninstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace showtool
