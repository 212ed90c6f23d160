// quillbrook-show: makes, describes and moves QuillbrookAnimator shows.
#include <iostream>

#include "tools/show_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return showtool::RunShowTool(args, std::cout, std::cerr);
}
