// Reads the show block's 396-byte header from the show file, once per run.
#include "show/show_block.h"

ShowHeader g_showHeader;

// Four bytes, least significant first; -1 once the stream has met its end or an error.
static LONG ReadLong(FILE* stream) {
  DWORD value = 0;
  for (int i = 0; i < 4; i++) value |= (DWORD)(getc(stream) & 0xFF) << (8 * i);
  if (feof(stream) || ferror(stream)) return -1;
  return (LONG)value;
}

// A byte read at the end of the file gives 255.
static BYTE ReadByte(FILE* stream) { return (BYTE)getc(stream); }

int ReadShowHeader() {
  FILE* stream = fopen(g_dataPath, "rb");
  if (!stream) {
    MessageBoxA(NULL, "error opening file", "", MB_OK);
    return 0;
  }
  if (!kUseDataFile) fseek(stream, (long)kShowBlockOffset, SEEK_SET);

  char signature[kSignatureLength];
  if (fread(signature, 1, kSignatureLength, stream) != (size_t)kSignatureLength ||
      strncmp(signature, kSignature, kSignatureLength) != 0) {
    fclose(stream);
    return 0;
  }

  ShowHeader& h = g_showHeader;
  h.headerWord = ReadLong(stream);
  for (int i = 0; i < 5; i++) {
    ImageRecord& r = h.images[i];
    r.width = ReadLong(stream);
    r.height = ReadLong(stream);
    r.transparentIndex = ReadLong(stream);
    r.dataOffset = ReadLong(stream);
    r.dataLength = ReadLong(stream);
    r.imageType = (char)ReadByte(stream);
  }
  BYTE* settings[] = {&h.spriteCount,     &h.collisionOn,     &h.scrollSpeed, &h.fontFace,      &h.fontHeight,
                      &h.textPlace,       &h.fontWeight,      &h.italic,      &h.reservedA,     &h.reservedB,
                      &h.fixedBackground, &h.backgroundIndex, &h.reservedC,   &h.textColorIndex};
  for (BYTE* setting : settings) *setting = ReadByte(stream);

  // A header cut short leaves the rest of the text zero; index 255 always ends it.
  memset(h.message, 0, sizeof h.message);
  fread(h.message, 1, kMessageSize, stream);
  fclose(stream);

  // The scene cannot place an image without a size, or one larger than its spans, so such a block
  // is refused like a corrupt one.
  const ImageRecord& image = h.images[0];
  if (image.width < 1 || image.width > kMaxImageWidth || image.height < 1 || image.height > kMaxImageHeight) return 0;
  return 1;
}
