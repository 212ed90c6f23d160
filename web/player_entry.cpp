// The page's player entry: the page has put the show at the player's own path (argv[0], the page's
// thisProgram); forms the command line as Windows does, calls WinMain, gives the screen back and tells
// the page that the program has ended.
#include <emscripten.h>

#include "platform/host/host.h"
#include "platform/host/screen.h"
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);
extern "C" void qb_web_ended(int code);

int main(int argc, char** argv) {
  host::SetCommandLineOf(argc > 0 ? argv[0] : "", std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  LPSTR arguments = const_cast<LPSTR>(host::ArgumentText(GetCommandLineA()));
  static int moduleAnchor;
  int code = WinMain((HINSTANCE)&moduleAnchor, NULL, arguments, SW_SHOWNORMAL);
  host::ReleaseScreen();
  qb_web_ended(code);
  return code;
}
