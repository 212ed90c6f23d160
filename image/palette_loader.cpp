// The palette loader: 256 colours from the bytes where a GIF keeps its global colour table.
#include "image/gif.h"

static const int kPaletteSize = 256;
static const LONG kColourTableOffset = 13;  // behind the signature and the logical screen descriptor

int LoadGifPalette(LPCSTR path, LPPALETTEENTRY palette, LONG dataOffset) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 2;
  // Bytes the file does not hold there (it ends early, or the seek fails) give black entries.
  BYTE colours[kPaletteSize * 3] = {0};
  DWORD read;
  if (SetFilePointer(file, (LONG)((DWORD)dataOffset + kColourTableOffset), NULL, FILE_BEGIN) !=
      INVALID_SET_FILE_POINTER)
    ReadFile(file, colours, sizeof colours, &read, NULL);
  CloseHandle(file);
  for (int i = 0; i < kPaletteSize; i++) {
    palette[i].peRed = colours[3 * i];
    palette[i].peGreen = colours[3 * i + 1];
    palette[i].peBlue = colours[3 * i + 2];
  }
  return 0;
}
