// Scene set-up and teardown.
#include "display/display.h"
#include "scene/scene.h"

LPDIRECTDRAWSURFACE lpImage1;
LPDIRECTDRAWSURFACE lpText1;
PALETTEENTRY g_palette[256];
DWORD g_backgroundIndex;
DWORD g_textKeyIndex;
LONG g_spriteX[20];
LONG g_spriteY[20];
LONG g_spriteDX[20];
LONG g_spriteDY[20];
LONG g_scrollX;
HFONT g_bannerFont;
SIZE g_textSize;

// Not built yet: the scene cannot be set up.
int SetupScene() { return 0; }

void ReleaseScene() {
  ReleaseSurface(&lpImage1);
  if (g_bannerFont) DeleteObject(g_bannerFont);
  ReleaseSurface(&lpText1);
  ReleaseDisplay();
}
