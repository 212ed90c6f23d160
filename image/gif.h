// The GIF decoder, which writes palette indices straight into a locked surface, and the palette loader.
#pragma once

#include "platform/win32.h"

// Decodes the first image of the GIF that starts dataOffset bytes into the file at path, into the
// top-left width x height of the surface (locked for the while); pixels outside that rectangle are
// dropped, rows the data does not reach keep what they held, and reading stops dataLength bytes
// from the GIF's start. 1 when the file holds a GIF header (even when no image follows, or its data
// ends early or goes wrong: what arrived is shown, as a cut GIF shows in a browser); 0 when the
// file cannot be opened, it does not start with "GIF", the code size is outside 2..9 or the tables
// cannot be had. Called by SetupScene, for image 0.
int DecodeGifImage(LPCSTR path, LPDIRECTDRAWSURFACE surface, LONG width, LONG height, LONG dataOffset, LONG dataLength);
// Reads 256 colours from where the GIF at dataOffset keeps its global colour table (13 bytes in),
// whatever its header says of the table's size; colours past the file's end are black. 0 done, 2
// when the file cannot be opened (palette untouched). Called by SetupScene, after the decode.
int LoadGifPalette(LPCSTR path, LPPALETTEENTRY palette, LONG dataOffset);
