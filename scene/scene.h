// The scene: set-up and teardown, the frame with the sprites' motion, and the text banner.
#pragma once

#include "platform/win32.h"

extern LPDIRECTDRAWSURFACE lpImage1;  // image 0, decoded: every sprite is drawn from it
extern LPDIRECTDRAWSURFACE lpText1;   // 640 x 480: the banner is drawn here, then copied keyed
extern PALETTEENTRY g_palette[256];   // image 0's colours, the display's palette
extern DWORD g_backgroundIndex;       // the frame's fill: the header's index, or the darkest entry
extern DWORD g_textKeyIndex;          // the text surface's key (194): what the banner leaves out
extern LONG g_spriteX[20];            // each sprite's top-left corner and step per frame
extern LONG g_spriteY[20];
extern LONG g_spriteDX[20];
extern LONG g_spriteDY[20];
extern LONG g_scrollX;      // the banner's left edge: starts at 640 and moves left by the scroll speed
extern HFONT g_bannerFont;  // null when the header names no face (1..5)
extern SIZE g_textSize;     // the message's extent, measured each time it starts again at 640

// Makes the scene after InitDisplay: both surfaces, the banner font, the random start, image 0 (a
// GIF) decoded with its palette set, the background colour. 1 done; 0 when a surface cannot be
// made, after its message box and with everything (the display too) released. Called by start-up.
int SetupScene();
// Releases the surfaces, the font and the display; safe to call again. Called after the message
// loop.
void ReleaseScene();
// The random generator: a linear congruential one, each value 15 bits of its state (0..32767).
void StartRandom(DWORD seed);
int NextRandom();
// The sprites' random start for an image of width x height: four random values a sprite.
void StartSprites(LONG width, LONG height);
// The number of sprites set up and moved: spriteCount, at most the table's 20.
int PlayedSprites();
// Sets g_backgroundIndex to the entry with the smallest sum of red, green and blue (the last of
// equals).
void FindDarkestEntry(const PALETTEENTRY* palette);
// Makes g_bannerFont (a previous one is deleted) with the header's weight and italic.
void CreateBannerFont(int height, LPCSTR faceName);
// One frame: the fill with the background, the sprites, the banner and the present. Called by the
// message loop whenever it has nothing else to do.
void RenderFrame();
// Turns each sprite at the screen's edges and, with collisions on, away from the others; moves it
// and draws it onto the back buffer.
void MoveSprites();
// Draws text at (x, y) of the text surface in the header's colour; at x = 640 it measures
// g_textSize.
void DrawBanner(LPCSTR text, LONG x, LONG y);
// Clears the text surface, draws the message, moves it on and copies its strip, keyed, onto the
// back buffer at the header's place (top, middle or bottom).
void RenderBanner();
