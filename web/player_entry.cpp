// The page's player entry: the page has put the show at the player's own path (argv[0], the page's
// thisProgram); forms the command line as Windows does, calls WinMain, gives the screen back and tells
// the page that the program has ended.
#include <emscripten.h>

#include "platform/host/host.h"
#include "platform/host/screen.h"
#include "platform/win32.h"
#include "show/show_block.h"
#include "tools/show_writer.h"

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

// Makes a show of a plain GIF for this player: zero bytes up to its show block offset, then a block
// with the delivered block's settings and the GIF as it is, sized by its logical screen. 1 when the
// show is written to showPath; 0 when the picture is not a GIF or a file cannot be read or written.
extern "C" EMSCRIPTEN_KEEPALIVE int qb_web_make_show(const char* gifPath, const char* showPath) {
  showwriter::Bytes gif;
  if (!showwriter::ReadFile(gifPath, gif) || gif.size() < 13) return 0;
  if (memcmp(gif.data(), "GIF87a", 6) != 0 && memcmp(gif.data(), "GIF89a", 6) != 0) return 0;
  showwriter::ShowSettings settings;
  settings.image.width = gif[6] | gif[7] << 8;
  settings.image.height = gif[8] | gif[9] << 8;
  settings.image.transparentIndex = showwriter::kDeliveredSeeThrough;
  showwriter::Bytes file(kShowBlockOffset, 0);
  showwriter::Bytes block = showwriter::BuildBlock(settings, gif, kShowBlockOffset);
  file.insert(file.end(), block.begin(), block.end());
  return showwriter::WriteFileAtomically(showPath, file, 0644) ? 1 : 0;
}
