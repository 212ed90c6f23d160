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

// The edits of an .xscreensaver file's text. Every line but the ones named is kept byte for byte.
struct ConfigEdit {
  bool ok = false;
  std::string text;
  std::string problem;   // when not ok
  int index = -1;        // the show's place in the programs list
  bool changed = false;  // the list gained or lost the show's line
};

// Adds entryLine (one whole line of the programs list) at the end of the list and selects it as the one
// display mode; a list that names command already stays as it is, selected.
ConfigEdit AddProgram(const std::string& config, const std::string& entryLine, const std::string& command);

// Takes out the line of the list that runs command. When it was the selected mode, the mode and the
// selection come back as before (the lines of before, the file as it was before the show came in);
// a selection after it moves up with its program.
ConfigEdit RemoveProgram(const std::string& config, const std::string& command, const std::string& before);

}  // namespace showtool
