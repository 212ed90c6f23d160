// The GIF decoder: one image's LZW data, decoded into 8-bit palette indices straight in a locked surface.
#include "image/gif.h"

// The string table holds 4096 codes; the pixel stack one string of up to 4097 pixels.
static const int kTableSize = 4097;
static const int kMaxCodeSize = 12;
static const DWORD kCodeMask[kMaxCodeSize + 1] = {0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F,
                                                  0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
static const BYTE kImageSeparator = 0x2C;
static const int kInterlacedImage = 0x40;

// Input and its byte budget.
static FILE* g_stream;
static DWORD g_byteCount;

// LZW state.
static int g_codeSize;
static int g_clearCode;
static int g_endCode;
static int g_firstFree;
static int g_nextSlot;
static int g_topSlot;
static int g_oldCode;
static BYTE g_firstChar;
static BYTE* g_pixelStack;
static BYTE* g_suffix;
static WORD* g_prefix;

// Bit reader.
static DWORD g_bitBuffer;
static int g_bitsLeft;
static int g_blockBytesLeft;
static BYTE g_blockBuffer[255];
static const BYTE* g_blockPosition;

// Output.
static DDSURFACEDESC g_surfaceDesc;
static BYTE* g_base;
static WORD g_gifWidth;
static LONG g_pitch;
static ptrdiff_t g_rowOffset;  // from base to the first pixel of the row being written
static int g_columnsShown;     // columns of the current row that lie inside the locked rectangle
static bool g_interlaced;
static int g_pass;
static DWORD g_row;
static DWORD g_nextRow;
static DWORD g_height;

static const BYTE kPassStep[5] = {0, 8, 8, 4, 2};
static const BYTE kPassFirstRow[5] = {0, 0, 4, 2, 1};

static int ReadImageByte(LONG limit) {
  int byte = getc(g_stream);
  if (++g_byteCount > (DWORD)limit) return -1;
  return byte;
}

static int ReadImageWord(FILE* stream) {
  int low = getc(stream);
  return low + 256 * getc(stream);
}

// Takes the next data sub-block into the block buffer; false once the data has run out (the block
// terminator, the end of the file or the byte budget).
static bool LoadSubBlock(LONG limit) {
  g_blockPosition = g_blockBuffer;
  int length = ReadImageByte(limit);
  if (length > 0) {
    // The block's bytes in one fread rather than one getc each: the same bytes under the same budget,
    // at a fraction of the cost. A block cut short by the budget or the end of the file keeps the
    // bytes that arrived.
    DWORD budgetLeft = (DWORD)limit > g_byteCount ? (DWORD)limit - g_byteCount : 0;
    if ((DWORD)length > budgetLeft) length = (int)budgetLeft;
    length = (int)fread(g_blockBuffer, 1, (size_t)length, g_stream);
    g_byteCount += (DWORD)length;
  }
  g_blockBytesLeft = length;
  return length > 0;
}

// The next code, taken from the least significant bit of each byte upwards; -1 when the data runs
// out before the code is complete. The bits not yet taken wait in the bit buffer, lowest first.
static int GetNextCode(LONG limit) {
  while (g_bitsLeft < g_codeSize) {
    if (g_blockBytesLeft >= 2) {
      // Two bytes always make up a code of up to 12 bits with the at most 11 bits left.
      g_bitBuffer |= ((DWORD)g_blockPosition[0] | (DWORD)g_blockPosition[1] << 8) << g_bitsLeft;
      g_blockPosition += 2;
      g_blockBytesLeft -= 2;
      g_bitsLeft += 16;
    } else {
      if (g_blockBytesLeft <= 0 && !LoadSubBlock(limit)) return -1;
      g_bitBuffer |= (DWORD)*g_blockPosition++ << g_bitsLeft;
      g_blockBytesLeft--;
      g_bitsLeft += 8;
    }
  }
  int code = (int)(g_bitBuffer & kCodeMask[g_codeSize]);
  g_bitBuffer >>= g_codeSize;
  g_bitsLeft -= g_codeSize;
  return code;
}

// Moves on to the first row of the next pass while the current pass has no row left.
static void PassTest() {
  while (g_nextRow >= g_height && g_pass < 4) {
    g_pass++;
    g_nextRow = kPassFirstRow[g_pass];
  }
}

static void NextRow() {
  // Once the last row is written, further data is dropped: no column of any later row is shown.
  if (g_row >= g_height) return;
  if (g_interlaced) {
    g_row = g_nextRow;
    g_nextRow += kPassStep[g_pass];
    PassTest();
  } else {
    g_row++;
  }
  if (g_row >= g_height) {
    g_columnsShown = 0;
    return;
  }
  // Rows are addressed by lPitch (the row skip plus the GIF width) in both orders, so a GIF whose
  // width differs from the surface's still lands row by row inside the rectangle.
  g_rowOffset = (ptrdiff_t)g_row * g_pitch;
}

// The LZW loop, from the first code to the end code; it stops early, keeping the pixels written so
// far, when the data runs out or a code would reach outside the tables. The surface and the three
// tables are distinct blocks that nothing else in the loop reaches, which lets the compiler keep the
// decoder's state in registers across the pixels stored.
static void DecodeImageData(int minCodeSize, LONG width, LONG height, LONG limit, BYTE* __restrict base,
                            BYTE* __restrict stack, BYTE* __restrict suffix, WORD* __restrict prefix) {
  g_clearCode = 1 << minCodeSize;
  g_endCode = g_clearCode + 1;
  g_firstFree = g_clearCode + 2;
  g_nextSlot = g_firstFree;
  g_codeSize = minCodeSize + 1;
  g_topSlot = 1 << g_codeSize;
  g_oldCode = 0;
  g_firstChar = 0;
  g_bitBuffer = 0;
  g_bitsLeft = 0;
  g_blockBytesLeft = 0;

  g_height = height > 0 ? (DWORD)height : 0;
  g_columnsShown = g_gifWidth < width ? g_gifWidth : width;
  if (height <= 0 || width <= 0) g_columnsShown = 0;
  g_rowOffset = 0;
  g_row = 0;
  g_pass = 1;
  g_nextRow = 8;
  PassTest();

  BYTE* const stackLimit = stack + kTableSize - 1;  // room for the last push of a string
  const int gifWidth = g_gifWidth;
  BYTE* row = base;
  int column = 0;
  int shown = g_columnsShown;
  // The code after clear codes adds no entry. A stream that does not begin with a clear code is
  // decoded as if one had come first, as other decoders read it: its first code starts the table.
  bool afterClear = true;
  for (;;) {
    // The one place that reads codes, so that the compiler can build the bit reader into the loop.
    int c = GetNextCode(limit);
    if ((unsigned)c < (unsigned)g_clearCode && !afterClear) {
      // A literal, the commonest code: its entry is added and its one pixel goes straight out,
      // without the stack.
      if (g_nextSlot < g_topSlot) {
        g_firstChar = (BYTE)c;
        suffix[g_nextSlot] = (BYTE)c;
        prefix[g_nextSlot] = (WORD)g_oldCode;
        g_oldCode = c;
        g_nextSlot++;
        if (g_nextSlot >= g_topSlot && g_codeSize < kMaxCodeSize) {
          g_topSlot <<= 1;
          g_codeSize++;
        }
      }
      // Columns at or beyond the locked width are dropped, whatever the GIF's own width says.
      if (column < shown) row[column] = (BYTE)c;
      if (++column == gifWidth) {
        NextRow();
        row = base + g_rowOffset;
        shown = g_columnsShown;
        column = 0;
      }
      continue;
    }
    if (c == g_endCode || c < 0) break;
    BYTE* top = stack;
    if (c == g_clearCode) {
      // A run of clear codes acts as one.
      g_codeSize = minCodeSize + 1;
      g_nextSlot = g_firstFree;
      g_topSlot = 1 << g_codeSize;
      afterClear = true;
      continue;
    }
    if (afterClear) {
      afterClear = false;
      if (c >= g_nextSlot) c = 0;
      g_oldCode = c;
      g_firstChar = (BYTE)c;
      *top++ = (BYTE)c;
    } else {
      int code = c;
      if (code >= g_nextSlot) {
        *top++ = g_firstChar;
        code = g_oldCode;
      }
      while (code >= g_firstFree) {
        // A corrupt chain, through an entry not defined since the last clear code or longer than the
        // stack, ends the decode.
        if (code >= g_nextSlot || top >= stackLimit) return;
        *top++ = suffix[code];
        code = prefix[code];
      }
      *top++ = (BYTE)code;
      if (g_nextSlot < g_topSlot) {
        g_firstChar = (BYTE)code;
        suffix[g_nextSlot] = (BYTE)code;
        prefix[g_nextSlot] = (WORD)g_oldCode;
        g_oldCode = c;
        g_nextSlot++;
      }
      if (g_nextSlot >= g_topSlot && g_codeSize < kMaxCodeSize) {
        g_topSlot <<= 1;
        g_codeSize++;
      }
    }
    // The string comes off the stack first pixel first, with the same column rule as a literal.
    do {
      BYTE value = *--top;
      if (column < shown) row[column] = value;
      if (++column == gifWidth) {
        NextRow();
        row = base + g_rowOffset;
        shown = g_columnsShown;
        column = 0;
      }
    } while (top > stack);
  }
}

int DecodeGifImage(LPCSTR path, LPDIRECTDRAWSURFACE surface, LONG width, LONG height, LONG dataOffset,
                   LONG dataLength) {
  g_surfaceDesc.dwSize = sizeof g_surfaceDesc;  // 108 bytes in the 32-bit player
  g_surfaceDesc.lpSurface = NULL;
  g_stream = fopen(path, "rb");
  if (!g_stream) return 0;
  fseek(g_stream, dataOffset, SEEK_SET);

  char signature[6] = {0};
  fread(signature, 1, sizeof signature, g_stream);
  g_byteCount = 6;
  if (strncmp(signature, "GIF", 3) != 0) {
    fclose(g_stream);
    return 0;
  }
  BYTE screen[7] = {0};
  fread(screen, 1, sizeof screen, g_stream);
  g_byteCount += 7;
  // The global colour table is always taken to be present; its flag is not looked at.
  int tableBytes = (2 << (screen[4] & 7)) * 3;
  for (int i = 0; i < tableBytes; i++) {
    getc(g_stream);
    g_byteCount++;
  }
  // Extension blocks are passed over by the search for the image separator, whatever they hold.
  int c;
  do {
    c = getc(g_stream);
    g_byteCount++;
  } while (c != kImageSeparator && c != EOF);
  BYTE position[4];
  fread(position, 1, sizeof position, g_stream);
  g_byteCount += 4;
  g_gifWidth = (WORD)ReadImageWord(g_stream);
  ReadImageWord(g_stream);  // the GIF's own height is not used
  g_byteCount += 4;
  // A header cut short, or a search that met no separator, leaves no image: nothing is drawn.
  if (feof(g_stream) || ferror(g_stream)) {
    fclose(g_stream);
    return 1;
  }

  RECT rect = {0, 0, width, height};
  HRESULT locked = surface->Lock(&rect, &g_surfaceDesc, DDLOCK_WAIT, NULL);
  if (locked != DD_OK) MessageBoxA(NULL, "lock error", "MESSAGE", MB_OK);
  if (locked != DD_OK || !g_surfaceDesc.lpSurface) {
    if (locked == DD_OK) surface->Unlock(g_surfaceDesc.lpSurface);
    fclose(g_stream);
    return 1;
  }
  g_base = (BYTE*)g_surfaceDesc.lpSurface;
  g_pitch = g_surfaceDesc.lPitch;

  // Only exactly 0x40 means interlaced; no local colour table is read, whatever the byte says.
  g_interlaced = getc(g_stream) == kInterlacedImage;
  int minCodeSize = getc(g_stream);
  g_byteCount += 2;
  if (minCodeSize < 2 || minCodeSize > 9) {
    surface->Unlock(g_surfaceDesc.lpSurface);
    fclose(g_stream);
    return 0;
  }

  g_pixelStack = (BYTE*)malloc(kTableSize);
  g_suffix = (BYTE*)malloc(kTableSize);
  g_prefix = (WORD*)malloc(kTableSize * sizeof(WORD));
  // Tables that cannot be allocated give 0, like any other image that cannot be decoded.
  int result = 0;
  if (g_pixelStack && g_suffix && g_prefix) {
    // A GIF width of 0 has no pixel to place.
    if (g_gifWidth > 0)
      DecodeImageData(minCodeSize, width, height, dataLength, g_base, g_pixelStack, g_suffix, g_prefix);
    // 1 whether the loop met the end code or the data ran out or went wrong first: the picture shows
    // what arrived, as a cut GIF shows in a browser.
    result = 1;
  }
  surface->Unlock(g_surfaceDesc.lpSurface);
  free(g_pixelStack);
  free(g_suffix);
  free(g_prefix);
  fclose(g_stream);
  return result;
}
