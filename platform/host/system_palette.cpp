// Host stand-in for GetSystemPaletteEntries: the screen's palette holds the Windows default static colours.
#include "platform/win32.h"

namespace {

// The twenty static colours Windows reserves: entries 0-9 and 246-255 of the system palette.
const PALETTEENTRY kLowStatic[10] = {{0, 0, 0, 0},       {128, 0, 0, 0},    {0, 128, 0, 0},   {128, 128, 0, 0},
                                     {0, 0, 128, 0},     {128, 0, 128, 0},  {0, 128, 128, 0}, {192, 192, 192, 0},
                                     {192, 220, 192, 0}, {166, 202, 240, 0}};
const PALETTEENTRY kHighStatic[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
                                      {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
                                      {0, 255, 255, 0},   {255, 255, 255, 0}};

PALETTEENTRY SystemEntry(UINT index) {
  if (index < 10) return kLowStatic[index];
  if (index >= 246) return kHighStatic[index - 246];
  // The free entries hold what another program's palette left there: here a grey ramp, never all black,
  // so that a caller that copies more than the static entries shows it.
  return {(BYTE)index, (BYTE)index, (BYTE)index, 0};
}

}  // namespace

// Entries past the palette's 256 are not there: the count given back says how many were filled.
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!dc) return 0;
  if (!entries) return 256;
  if (start >= 256) return 0;
  if (count > 256 - start) count = 256 - start;
  for (UINT i = 0; i < count; i++) entries[i] = SystemEntry(start + i);
  return count;
}
