// Scene set-up and teardown: the picture and text surfaces, the banner font, the palette, the
// background colour, the random generator and the sprites' random start.
#include "display/display.h"
#include "image/gif.h"
#include "scene/scene.h"
#include "show/show_block.h"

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

static DWORD g_randomState;

static const char* const kFaceNames[] = {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"};

void StartRandom(DWORD seed) { g_randomState = seed; }

int NextRandom() {
  g_randomState = g_randomState * 214013u + 2531011u;
  return (int)((g_randomState >> 16) & 0x7FFF);
}

void FindDarkestEntry(const PALETTEENTRY* palette) {
  DWORD best = 16777215;
  for (DWORD i = 0; i < 256; i++) {
    DWORD sum = (DWORD)palette[i].peRed + palette[i].peGreen + palette[i].peBlue;
    if (sum <= best) {
      best = sum;
      g_backgroundIndex = i;
    }
  }
}

void CreateBannerFont(int height, LPCSTR faceName) {
  if (g_bannerFont) {
    DeleteObject(g_bannerFont);
    g_bannerFont = NULL;
  }
  // Weights other than 1 (normal) and 2 (bold) have no meaning of their own: they draw normal.
  int weight = g_showHeader.fontWeight == 2 ? FW_BOLD : FW_NORMAL;
  DWORD italic = g_showHeader.italic == 1 ? 1 : 0;
  g_bannerFont = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, faceName);
}

// A count above the table's 20 plays the first 20, here and in every frame.
int PlayedSprites() {
  int count = g_showHeader.spriteCount;
  return count > kMaxSprites ? kMaxSprites : count;
}

void StartSprites(LONG w, LONG h) {
  // Unsigned remainders, as the start rules have them; the header reader keeps both spans above 0,
  // and a zero span would take the random value itself, as an image wider than the span does.
  DWORD spanX = (DWORD)(620 - w);
  DWORD spanY = (DWORD)(480 - h);
  for (int i = 0; i < PlayedSprites(); i++) {
    DWORD r = (DWORD)NextRandom();
    LONG x = (LONG)(spanX ? r % spanX : r);
    // A remainder of 0 starts the sprite at x = w, away from the left edge; where that would put a
    // wide picture past the right edge rule (x + w > 634) it starts at 619 - w instead, the far end
    // of the remainder's range, wholly on screen.
    if (x == 0) x = w + w > 634 ? 619 - w : w;
    r = (DWORD)NextRandom();
    LONG y = (LONG)(spanY ? r % spanY : r);
    LONG dx = NextRandom() % 5 - 3;
    LONG dy = NextRandom() % 5 - 3;
    if (dx == 0) dx = 1;
    if (dy == 0) dy = 1;
    g_spriteX[i] = x;
    g_spriteY[i] = y;
    g_spriteDX[i] = dx;
    g_spriteDY[i] = dy;
  }
}

// A surface that cannot be made ends the set-up after its message: the scene made so far and the
// display are given back, so that nothing later reaches through the missing surface.
static int FailSetup(LPCSTR caption) {
  MessageBoxA(NULL, "", caption, MB_OK);
  ReleaseScene();
  return 0;
}

int SetupScene() {
  const ImageRecord& image = g_showHeader.images[0];
  LONG w = image.width;
  LONG h = image.height;

  if (CreateOffscreenSurface((WORD)w, (WORD)h, 1, &lpImage1) != 0)
    return FailSetup("Error initialising lpImage1 surface");
  if (image.transparentIndex != kNoColorKey) SetSourceColorKey(lpImage1, (DWORD)image.transparentIndex);

  BYTE face = g_showHeader.fontFace;
  if (face >= 1 && face <= 5) CreateBannerFont(g_showHeader.fontHeight, kFaceNames[face - 1]);

  if (CreateOffscreenSurface(kScreenWidth, kScreenHeight, 1, &lpText1) != 0)
    return FailSetup("Error initialising lpText1 surface");
  g_textKeyIndex = 194;
  SetSourceColorKey(lpText1, g_textKeyIndex);

  g_scrollX = kScreenWidth;

  StartRandom((DWORD)time(NULL));
  StartSprites(w, h);

  if (image.imageType == 'g') {
    DecodeGifImage(g_dataPath, lpImage1, w, h, image.dataOffset, image.dataLength);
    LoadGifPalette(g_dataPath, g_palette, image.dataOffset);
  }
  SetPaletteEntries(g_palette);

  if (g_showHeader.fixedBackground)
    g_backgroundIndex = g_showHeader.backgroundIndex;
  else
    FindDarkestEntry(g_palette);
  return 1;
}

void ReleaseScene() {
  ReleaseSurface(&lpImage1);
  if (g_bannerFont) {
    DeleteObject(g_bannerFont);
    g_bannerFont = NULL;
  }
  ReleaseSurface(&lpText1);
  ReleaseDisplay();
}
