// The GIF decoder: one image's LZW data, decoded into 8-bit palette indices straight in a locked surface.
#include "image/gif.h"

// The string table holds 4096 codes; the pixel stack one string of up to 4097 pixels.
static const int kTableSize = 4097;
static const int kMaxCodeSize = 12;
static const int kMaxSlots = 1 << kMaxCodeSize;
static const DWORD kCodeMask[kMaxCodeSize + 1] = {0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F,
                                                  0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
static const BYTE kImageSeparator = 0x2C;
static const int kInterlacedImage = 0x40;

// Input and its byte budget.
static FILE* g_stream;
static DWORD g_byteCount;

// LZW state. The items that change with every code live in the decoding loop's own variables, so
// that they stay in registers; these are the ones fixed by the minimum code size.
static int g_clearCode;
static int g_endCode;
static int g_firstFree;
static BYTE* g_pixelStack;

// The string table, in a form that copies a whole string at once: each code's length less one, and
// its last 1 to 8 pixels in a chunk whose prefix is the code of the rest of the string (a multiple of
// 8 pixels). A code whose string runs through an entry that was not yet defined when it was added
// (only corrupt data makes one) has no fixed string: its length counts on from kUnfixed (4096 entries
// never reach 0xFFFF), its chunk holds its last pixel and its prefix the code of the rest, and it is
// walked pixel by pixel. Decoded pixels are staged behind the table and placed in the surface
// kStageFlush or more at a time.
static const WORD kUnfixed = 0x8000;
static const int kStageFlush = 8192;
// The bit reader takes the data of several sub-blocks at a time, joined, with room to read 8 bytes at
// once.
static const int kCodeBytes = 4096;
struct StringTable {
  unsigned long long chunk[kTableSize];  // pixel i of a chunk in bits 8i to 8i + 7
  WORD chunkPrefix[kTableSize];
  WORD lengthLess1[kTableSize];
  BYTE staged[kStageFlush + kTableSize + 16];  // room for the longest string and a copy's overrun
  BYTE codeBytes[kCodeBytes + 8];              // for the bit reader
};
static StringTable* g_strings;

static bool g_dataEnded;  // the bit reader has met the end of the data

// Output.
static DDSURFACEDESC g_surfaceDesc;
static BYTE* g_base;
static WORD g_gifWidth;
static LONG g_pitch;
static ptrdiff_t g_rowOffset;  // from base to the first pixel of the row being written
static int g_column;           // pixels of the current row placed so far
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

// Takes the next data sub-block to `into`: its length, or 0 or less once the data has run out (the
// block terminator, the end of the file or the byte budget).
static int LoadSubBlock(LONG limit, BYTE* into) {
  int length = ReadImageByte(limit);
  if (length > 0) {
    // The block's bytes in one fread rather than one getc each: the same bytes under the same budget,
    // at a fraction of the cost. A block cut short by the budget or the end of the file keeps the
    // bytes that arrived.
    DWORD budgetLeft = (DWORD)limit > g_byteCount ? (DWORD)limit - g_byteCount : 0;
    if ((DWORD)length > budgetLeft) length = (int)budgetLeft;
    length = (int)fread(into, 1, (size_t)length, g_stream);
    g_byteCount += (DWORD)length;
  }
  return length;
}

// The bits not yet taken, lowest first, and the joined data bytes after them.
struct CodeReader {
  unsigned long long bits;
  int count;
  const BYTE* at;
  const BYTE* end;
  BYTE* buffer;  // kCodeBytes and 8 more
};

// Moves the bytes not yet taken to the start of the buffer and joins the next sub-blocks behind them,
// until the buffer is full or the data has run out. Reading ahead changes nothing: the same bytes
// come under the same budget, and nothing behind the block terminator is read.
static void LoadCodeBytes(CodeReader& reader, LONG limit) {
  size_t kept = (size_t)(reader.end - reader.at);
  BYTE* const buffer = reader.buffer;
  memmove(buffer, reader.at, kept);
  BYTE* end = buffer + kept;
  while (!g_dataEnded && end + 255 <= buffer + kCodeBytes) {
    int length = LoadSubBlock(limit, end);
    if (length <= 0)
      g_dataEnded = true;
    else
      end += length;
  }
  reader.at = buffer;
  reader.end = end;
}

// The next code, code size bits wide (mask is the mask table's entry for code size), taken from the
// least significant bit of each byte upwards; when the data runs out before the code is complete, the
// end code, which ends the decode the same way.
static inline int GetNextCode(CodeReader& reader, int codeSize, DWORD mask, LONG limit) {
  if (reader.count < codeSize) {
    if (reader.end - reader.at < 8) LoadCodeBytes(reader, limit);
    if (reader.end - reader.at >= 8) {
      // As many whole bytes as the 64 bits take (both builds are little-endian); the bits above them
      // are taken again next time.
      unsigned long long next;
      memcpy(&next, reader.at, 8);
      reader.bits |= next << reader.count;
      reader.at += (63 - reader.count) >> 3;
      reader.count |= 56;
    } else {
      while (reader.count < codeSize && reader.at < reader.end) {
        reader.bits |= (unsigned long long)*reader.at++ << reader.count;
        reader.count += 8;
      }
      if (reader.count < codeSize) return g_endCode;
    }
  }
  int code = (int)(reader.bits & mask);
  reader.bits >>= codeSize;
  reader.count -= codeSize;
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
  if (g_interlaced) {
    g_row = g_nextRow;
    g_nextRow += kPassStep[g_pass];
    PassTest();
  } else {
    g_row++;
  }
  // Rows are addressed by lPitch (the row skip plus the GIF width) in both orders, so a GIF whose
  // width differs from the surface's still lands row by row inside the rectangle.
  g_rowOffset = (ptrdiff_t)g_row * g_pitch;
}

// Places decoded pixels, in the order they came, row by row: columns at or beyond the locked width
// are dropped, whatever the GIF's own width says, and so is everything after the last row.
static void WritePixels(const BYTE* pixels, size_t count) {
  while (count > 0 && g_row < g_height) {
    size_t run = (size_t)(g_gifWidth - g_column);
    if (run > count) run = count;
    if (g_column < g_columnsShown) {
      size_t shown = (size_t)(g_columnsShown - g_column);
      memcpy(g_base + g_rowOffset + g_column, pixels, run < shown ? run : shown);
    }
    g_column += (int)run;
    pixels += run;
    count -= run;
    if (g_column == g_gifWidth) {
      NextRow();
      g_column = 0;
    }
  }
}

// Copies the string of a code whose string is fixed, and gives its first pixel: its chunks from the
// last back to the first, each 8 bytes wide, so up to 15 bytes beyond the string are overwritten too.
// Strings of up to 8 pixels, the commonest, are one chunk, and those of 9 to 16 two.
static inline BYTE CopyString(const StringTable* __restrict strings, int code, unsigned lengthLess1,
                              BYTE* __restrict out) {
  unsigned at = lengthLess1 & ~7u;
  unsigned long long chunk = strings->chunk[code];
  if (lengthLess1 < 8) {
    memcpy(out, &chunk, 8);
    return (BYTE)chunk;
  }
  if (lengthLess1 < 16) {
    unsigned long long first = strings->chunk[strings->chunkPrefix[code]];
    memcpy(out, &first, 8);
    memcpy(out + 8, &chunk, 8);
    return (BYTE)first;
  }
  for (;;) {
    memcpy(out + at, &chunk, 8);
    if (at == 0) return (BYTE)chunk;
    at -= 8;
    code = strings->chunkPrefix[code];
    chunk = strings->chunk[code];
  }
}

// Gives the entries from `from` up to `to` no string; bytes of 0x80 make a length of kUnfixed or more.
static void MarkUnfixed(StringTable* strings, int from, int to) {
  memset(&strings->lengthLess1[from], 0x80, (size_t)(to - from) * sizeof(WORD));
}

// Next slot right after a clear code, whose next code adds no entry.
static const int kAfterClear = kMaxSlots + 1;

// The state of the LZW loop that changes from code to code. Every entry from next slot on reads as
// kUnfixed, so that a code's length tells at once whether its string can be copied.
struct LzwState {
  int codeSize;
  DWORD mask;  // the mask table's entry for code size
  // Where the code size grows: top slot while the code size is below 12, then never. Entries are
  // added while next slot is below 4096, which is where top slot stops at code size 12.
  int growAt;
  int nextSlot;  // or kAfterClear
  int oldCode;
  BYTE* out;       // where the next decoded pixel goes
  BYTE root;       // the first pixel of the string just decoded
  BYTE firstChar;  // the first pixel of old code's string
};

enum RareCodeResult { kStopDecoding, kNextCode, kAddEntry };

// The codes the loop meets rarely: the end code (also for the end of the data), clear codes, a first
// code after a clear code that is not a literal, and strings through entries that were not defined
// when they were added (only corrupt data makes those). Such strings are walked back one pixel at a
// time onto the stack, up to an entry whose string is fixed, which goes in front of them whole. Kept
// out of the loop, so that the loop's own state stays in registers (it is copied to and from the
// state handed over).
static __attribute__((noinline)) RareCodeResult DecodeRareCode(int c, int minCodeSize, LzwState& state,
                                                               StringTable* __restrict strings) {
  BYTE*& out = state.out;
  if (c == g_endCode) return kStopDecoding;
  if (c == g_clearCode) {
    // A run of clear codes acts as one.
    if (state.nextSlot < kAfterClear) MarkUnfixed(strings, g_firstFree, state.nextSlot);
    state.codeSize = minCodeSize + 1;
    state.mask = kCodeMask[state.codeSize];
    state.growAt = 1 << state.codeSize;
    state.nextSlot = kAfterClear;
    return kNextCode;
  }
  if (state.nextSlot == kAfterClear) {
    // The first code after a clear code adds no entry; one at or above first free code gives one
    // pixel 0.
    state.nextSlot = g_firstFree;
    c = 0;
    state.oldCode = c;
    state.firstChar = (BYTE)c;
    *out++ = (BYTE)c;
    return kNextCode;
  }
  BYTE* const stack = g_pixelStack;
  BYTE* const stackLimit = stack + kTableSize - 1;  // room for the last push of a string
  int code = c;
  BYTE* top = stack;
  if (code >= state.nextSlot) {
    *top++ = state.firstChar;
    code = state.oldCode;
  }
  unsigned fixedLength = kUnfixed;
  while (code >= g_firstFree) {
    // A corrupt chain, through an entry not defined since the last clear code or longer than the
    // stack, ends the decode. A fixed string of length n would take n - 1 more places before its
    // first pixel.
    unsigned length = strings->lengthLess1[code];
    if (code >= state.nextSlot || top + (length < kUnfixed ? length - 1 : 0) >= stackLimit) return kStopDecoding;
    if (length < kUnfixed) {
      fixedLength = length;
      break;
    }
    *top++ = (BYTE)strings->chunk[code];
    code = strings->chunkPrefix[code];
  }
  if (fixedLength < kUnfixed) {
    state.root = CopyString(strings, code, fixedLength, out);
    out += fixedLength + 1;
  } else {
    state.root = (BYTE)code;
    *out++ = state.root;
  }
  // The rest of the string comes off the stack first pixel first.
  while (top > stack) *out++ = *--top;
  return kAddEntry;
}

// The LZW loop, from the first code to the end code; it stops early, keeping the pixels decoded so
// far, when the data runs out or a code would reach outside the tables. The tables and the staging
// buffer are distinct blocks that nothing else in the loop reaches, which lets the compiler keep the
// decoder's state in registers across the pixels stored.
static void DecodeImageData(int minCodeSize, LONG width, LONG height, LONG limit, StringTable* __restrict strings) {
  g_clearCode = 1 << minCodeSize;
  g_endCode = g_clearCode + 1;
  g_firstFree = g_clearCode + 2;
  CodeReader reader = {0, 0, strings->codeBytes, strings->codeBytes, strings->codeBytes};
  g_dataEnded = false;

  g_height = height > 0 ? (DWORD)height : 0;
  g_columnsShown = g_gifWidth < width ? g_gifWidth : width;
  if (height <= 0 || width <= 0) g_columnsShown = 0;
  g_rowOffset = 0;
  g_row = 0;
  g_column = 0;
  g_pass = 1;
  g_nextRow = 8;
  PassTest();

  // A literal's string is its own low 8 bits; the clear and end codes have none, nor has any entry
  // yet.
  for (int code = 0; code < g_clearCode; code++) {
    strings->lengthLess1[code] = 0;
    strings->chunk[code] = (BYTE)code;
    strings->chunkPrefix[code] = 0;
  }
  MarkUnfixed(strings, g_clearCode, kTableSize);

  // A stream that does not begin with a clear code is decoded as if one had come first, as other
  // decoders read it: its first code starts the table.
  int codeSize = minCodeSize + 1;
  DWORD mask = kCodeMask[codeSize];
  int growAt = 1 << codeSize;
  int nextSlot = kAfterClear;
  int oldCode = 0;
  unsigned oldLength = 0;  // old code's length less one, or kUnfixed and more
  BYTE firstChar = 0;
  BYTE* const staged = strings->staged;
  BYTE* out = staged;
  // Where old code's string was staged, while it is still there.
  const BYTE* oldAt = NULL;
  for (;;) {
    if (out >= staged + kStageFlush) {
      WritePixels(staged, (size_t)(out - staged));
      out = staged;
      oldAt = NULL;
      // Once the last row is written, no later pixel can show.
      if (g_row >= g_height) return;
    }
    // The one place that reads codes, so that the compiler can build the bit reader into the loop.
    int c = GetNextCode(reader, codeSize, mask, limit);
    BYTE* const start = out;
    BYTE root;  // the first pixel of the code's string
    unsigned length = strings->lengthLess1[c];
    if (length < kUnfixed) {
      // The commonest case by far, a defined code whose string runs only through defined entries:
      // copied whole from the table.
      root = CopyString(strings, c, length, out);
      out += length + 1;
    } else if (c >= nextSlot && (length = oldLength) < kUnfixed) {
      // A code at or above next slot is decoded as the one about to be defined: old code's string
      // and first character, which is the first pixel of old code's string whenever that is fixed.
      // A long one is copied from where it was staged, when it still is: in a run of one colour,
      // every code is such a code.
      if (length >= 16 && oldAt) {
        memcpy(out, oldAt, length + 1);
        root = *out;
      } else {
        root = CopyString(strings, oldCode, length, out);
      }
      out[length + 1] = root;
      out += length + 2;
      // The code's own length: that of the entry about to be added, when it is that one.
      length = c == nextSlot ? length + 1 : strings->lengthLess1[c];
    } else {
      LzwState state = {codeSize, mask, growAt, nextSlot, oldCode, out, 0, firstChar};
      RareCodeResult result = DecodeRareCode(c, minCodeSize, state, strings);
      codeSize = state.codeSize;
      mask = state.mask;
      growAt = state.growAt;
      nextSlot = state.nextSlot;
      oldCode = state.oldCode;
      firstChar = state.firstChar;
      out = state.out;
      root = state.root;
      if (result == kStopDecoding) break;
      oldAt = start;
      if (result == kNextCode) {
        oldLength = strings->lengthLess1[oldCode];
        continue;
      }
      length = c == nextSlot ? oldLength + 1u : strings->lengthLess1[c];
    }
    if (nextSlot < kMaxSlots) {
      // The new entry: old code's string and this code's first pixel. Its string is fixed when old
      // code's is, and then shares old code's chunks, the last one with the pixel added (a chunk's
      // bytes beyond its string stay 0); else it keeps old code and its last pixel, for the walk.
      int slot = nextSlot;
      unsigned newLength = oldLength + 1u;
      unsigned place = 8 * (newLength & 7);
      // The chunk is made in a register and stored once: a byte stored into it after the whole chunk
      // would stall the next load of the entry.
      unsigned long long chunk = place ? strings->chunk[oldCode] | (unsigned long long)root << place : root;
      WORD prefix = place ? strings->chunkPrefix[oldCode] : (WORD)oldCode;
      if (newLength >= kUnfixed) {
        prefix = (WORD)oldCode;
        chunk = root;
      }
      strings->lengthLess1[slot] = (WORD)newLength;
      strings->chunkPrefix[slot] = prefix;
      strings->chunk[slot] = chunk;
      firstChar = root;
      oldCode = c;
      oldLength = length;
      oldAt = start;
      nextSlot = slot + 1;
      if (nextSlot == growAt) {
        codeSize++;
        mask = kCodeMask[codeSize];
        growAt = codeSize < kMaxCodeSize ? 1 << codeSize : kMaxSlots + 1;
      }
    } else if (nextSlot == kAfterClear) {
      // A literal right after a clear code starts the table again.
      nextSlot = g_firstFree;
      oldCode = c;
      oldLength = length;
      oldAt = start;
      firstChar = root;
    }
  }
  WritePixels(staged, (size_t)(out - staged));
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
  g_strings = (StringTable*)malloc(sizeof(StringTable));
  // Tables that cannot be allocated give 0, like any other image that cannot be decoded.
  int result = 0;
  if (g_pixelStack && g_strings) {
    // A GIF width of 0 has no pixel to place.
    if (g_gifWidth > 0) DecodeImageData(minCodeSize, width, height, dataLength, g_strings);
    // 1 whether the loop met the end code or the data ran out or went wrong first: the picture shows
    // what arrived, as a cut GIF shows in a browser.
    result = 1;
  }
  surface->Unlock(g_surfaceDesc.lpSurface);
  free(g_pixelStack);
  free(g_strings);
  fclose(g_stream);
  return result;
}
