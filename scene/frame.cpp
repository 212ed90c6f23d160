// One frame of the show: the clear, the sprites' motion and drawing, the banner step and the present.
#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"

static LONG Negative(LONG v) { return v < 0 ? v : -v; }
static LONG Positive(LONG v) { return v < 0 ? -v : v; }

// Sprite i's rectangle at (x, y) pushes sprite j away when one of j's corners lies strictly inside it.
// A bound with a sum on either side compares unsigned, a bare coordinate against another signed.
static void PushAway(LONG x, LONG y, DWORD w, DWORD h, int j) {
  LONG xj = g_spriteX[j];
  LONG yj = g_spriteY[j];
  DWORD right = (DWORD)x + w;
  DWORD bottom = (DWORD)y + h;
  DWORD rightJ = (DWORD)xj + w;
  DWORD bottomJ = (DWORD)yj + h;
  bool leftCornerX = x < xj && (DWORD)xj < right;
  bool rightCornerX = (DWORD)x < rightJ && rightJ < right;
  bool topCornerY = y < yj && (DWORD)yj < bottom;
  bool bottomCornerY = (DWORD)y < bottomJ && bottomJ < bottom;
  // Of the tests A (bottom-right corner inside), B (bottom-left), C (top-right) and D (top-left), made
  // in that order and each turning both directions, the last that holds decides: the horizontal
  // direction follows whether a left corner is inside, the vertical whether a top one is. Most pairs
  // lie apart on one axis or the other, and then none holds.
  if (!((leftCornerX || rightCornerX) && (topCornerY || bottomCornerY))) return;
  LONG& dx = g_spriteDX[j];
  LONG& dy = g_spriteDY[j];
  dx = leftCornerX ? Positive(dx) : Negative(dx);
  dy = topCornerY ? Positive(dy) : Negative(dy);
}

void MoveSprites() {
  const ImageRecord& image = g_showHeader.images[0];
  DWORD w = (DWORD)image.width;
  DWORD h = (DWORD)image.height;
  RECT source = {0, 0, image.width, image.height};
  DWORD flags = image.transparentIndex == kNoColorKey ? DDBLTFAST_WAIT : DDBLTFAST_SRCCOLORKEY;
  int count = PlayedSprites();

  for (int i = 0; i < count; i++) {
    LONG x = g_spriteX[i];
    LONG y = g_spriteY[i];

    if (x <= 0) g_spriteDX[i] = -g_spriteDX[i];
    if ((DWORD)x + w > 634) g_spriteDX[i] = -g_spriteDX[i];
    if (y <= 0) g_spriteDY[i] = -g_spriteDY[i];
    if ((DWORD)y + h > 474) g_spriteDY[i] = -g_spriteDY[i];

    if (g_showHeader.collisionOn == 1) {
      for (int j = 0; j < count; j++)
        if (j != i) PushAway(x, y, w, h, j);
    }

    LONG newX = x + g_spriteDX[i];
    LONG newY = y + g_spriteDY[i];
    if (newX < 0) newX = 0;
    if (newX >= 639) newX = 638 - (LONG)w;
    if (newY < 0) newY = 0;
    if ((DWORD)newY + h >= 480) newY = 480 - (LONG)h;
    g_spriteX[i] = newX;
    g_spriteY[i] = newY;

    // Collisions can push a sprite past the right edge, where BltFast would refuse the whole
    // rectangle: the part that lies on the back buffer is drawn instead.
    RECT part = source;
    if (newX + image.width > kScreenWidth) part.right = kScreenWidth - newX;
    BlitToBack(newX, newY, lpImage1, &part, flags);
  }
}

void RenderFrame() {
  FillSurface(lpDDSBack, g_backgroundIndex);
  MoveSprites();
  RenderBanner();
  PresentFrame();
}
