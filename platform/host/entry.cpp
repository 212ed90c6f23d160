// Host program entry: forms the command line as Windows does, calls WinMain and gives the screen back.
#include "platform/host/display_mode.h"
#include "platform/host/host.h"
#include "platform/host/screen.h"
#include "platform/win32.h"

#ifndef QB_PLAYS_CHOSEN_SHOW
#define QB_PLAYS_CHOSEN_SHOW 0
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);

namespace {
// SIGTERM's handler goes in before any library's constructor or static initialiser runs: the
// program's earliest own code. A framework may end the mode at any moment after starting it.
void InstallEarly(int, char**, char**) { host::InstallTerminationHandler(); }
__attribute__((section(".preinit_array"), used)) void (*const g_installEarly)(int, char**, char**) = InstallEarly;
}  // namespace

int main(int argc, char** argv) {
  host::SetProcessCommandLine(argc, argv, QB_PLAYS_CHOSEN_SHOW);
  LPSTR arguments = const_cast<LPSTR>(host::ArgumentText(GetCommandLineA()));
  static int moduleAnchor;
  int code = WinMain((HINSTANCE)&moduleAnchor, NULL, arguments, SW_SHOWNORMAL);
  host::ReleaseScreen();
  return code;
}
