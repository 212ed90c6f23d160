// quillbrook-show install / uninstall: a Linux show as a display mode of XScreenSaver and the desktops' savers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace showtool {

// The commands, with their arguments after the command's name; 0 when done, 1 when refused (the
// reason on err, and nothing written). mode: the packaged display mode, which plays the show chosen in
// the user's settings; "" for a source build, where the show itself becomes XScreenSaver's mode.
int InstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& mode);
int UninstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& mode);

// The display mode of the package this tool was installed with (libexec/xscreensaver/quillbrook beside its
// bin folder); "" when the tool runs from a build.
std::string PackagedMode();

}  // namespace showtool
