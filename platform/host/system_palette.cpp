// Host stand-in for GetSystemPaletteEntries (not built yet: nothing is filled).
#include "platform/win32.h"

UINT WINAPI GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) { return 0; }
