// The scene: set-up and teardown, the frame with the sprites' motion, and the text banner.
#pragma once

#include "platform/win32.h"

extern LPDIRECTDRAWSURFACE lpImage1;
extern LPDIRECTDRAWSURFACE lpText1;
extern PALETTEENTRY g_palette[256];
extern DWORD g_backgroundIndex;
extern DWORD g_textKeyIndex;
extern LONG g_spriteX[20];
extern LONG g_spriteY[20];
extern LONG g_spriteDX[20];
extern LONG g_spriteDY[20];
extern LONG g_scrollX;
extern HFONT g_bannerFont;
extern SIZE g_textSize;

int SetupScene();
void ReleaseScene();
void StartRandom(DWORD seed);
int NextRandom();
// The sprites' random start for an image of width x height: four random values a sprite.
void StartSprites(LONG width, LONG height);
// The number of sprites set up and moved: spriteCount, at most the table's 20.
int PlayedSprites();
void FindDarkestEntry(const PALETTEENTRY* palette);
void CreateBannerFont(int height, LPCSTR faceName);
void RenderFrame();
void MoveSprites();
void DrawBanner(LPCSTR text, LONG x, LONG y);
void RenderBanner();
