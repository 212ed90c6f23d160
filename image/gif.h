// The GIF decoder, which writes palette indices straight into a locked surface, and the palette loader.
#pragma once

#include "platform/win32.h"

int DecodeGifImage(LPCSTR path, LPDIRECTDRAWSURFACE surface, LONG width, LONG height, LONG dataOffset,
                   LONG dataLength);
int LoadGifPalette(LPCSTR path, LPPALETTEENTRY palette, LONG dataOffset);
