// Plays a Linux show on the Linux player's headless screen and writes the frame presented N-th as a PPM
// picture: what the page's frame N is compared with. qb_frame_dump SHOW N OUTPUT.ppm (QB_HOST_CLOCK, when
// set, fixes the sprites' start, as it does on the page).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/host/testing.h"
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);

int main(int argc, char** argv) {
  if (argc != 4 || atol(argv[2]) < 1) {
    fprintf(stderr, "usage: qb_frame_dump SHOW N OUTPUT.ppm\n");
    return 2;
  }
  host::testing::UseHeadlessScreen();
  host::testing::SetFrameLimit(atol(argv[2]));
  std::string line = "\"" + host::WindowsPath(argv[1]) + "\" /s";
  host::testing::SetCommandLine(line.c_str());
  static int moduleAnchor;
  WinMain((HINSTANCE)&moduleAnchor, NULL, const_cast<LPSTR>(host::ArgumentText(line.c_str())), SW_SHOWNORMAL);

  const host::testing::Frame& frame = host::testing::LastFrame();
  if (host::testing::PresentedFrames() != atol(argv[2]) || frame.width <= 0) {
    fprintf(stderr, "qb_frame_dump: %d frames presented, not %s\n", host::testing::PresentedFrames(), argv[2]);
    return 1;
  }
  FILE* out = fopen(argv[3], "wb");
  if (!out) return 1;
  fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
  for (BYTE index : frame.indices) {
    const PALETTEENTRY& c = frame.palette[index];
    fputc(c.peRed, out);
    fputc(c.peGreen, out);
    fputc(c.peBlue, out);
  }
  return fclose(out) == 0 ? 0 : 1;
}
