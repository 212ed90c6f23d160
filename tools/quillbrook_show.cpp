// quillbrook-show: makes, describes and moves QuillbrookAnimator shows.
#include <iostream>

#include "tools/show_preview.h"
#include "tools/show_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The preview runs the player's system code, which only this program links.
  if (!args.empty() && args[0] == "preview")
    return showtool::RunPreview(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
  return showtool::RunShowTool(args, std::cout, std::cerr);
}
