// The text banner: the message drawn on the text surface and copied, keyed, onto a strip of the frame.
#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"

SIZE g_textSize;

void DrawBanner(LPCSTR text, LONG x, LONG y) {
  HDC dc;
  if (!lpText1 || lpText1->GetDC(&dc) != DD_OK) return;
  // With no banner font the context's own default font draws the text.
  if (g_bannerFont) SelectObject(dc, g_bannerFont);
  const PALETTEENTRY& color = g_palette[g_showHeader.textColorIndex];
  SetTextColor(dc, RGB(color.peRed, color.peGreen, color.peBlue));
  SetBkMode(dc, TRANSPARENT);
  if (x == kScreenWidth) GetTextExtentPoint32A(dc, text, lstrlenA(text), &g_textSize);
  TextOutA(dc, x, y, text, lstrlenA(text));
  lpText1->ReleaseDC(dc);
}

void RenderBanner() {
  FillSurface(lpText1, g_textKeyIndex);
  DrawBanner(g_showHeader.message, g_scrollX, 0);

  LONG cx = g_textSize.cx;
  LONG cy = g_textSize.cy;
  LONG y = 0;
  if (g_showHeader.textPlace == 2) y = (kScreenHeight - cy) / 2;
  if (g_showHeader.textPlace == 3) y = kScreenHeight - cy;

  g_scrollX -= g_showHeader.scrollSpeed;
  if (g_scrollX <= -cx) g_scrollX = kScreenWidth;

  RECT strip = {0, 0, kScreenWidth, cy};
  BlitToBack(0, y, lpText1, &strip, DDBLTFAST_SRCCOLORKEY);
}
