// Host stand-in internals: finds a resource in a compiled .res file by its ordinal type and name.
#include "platform/host/resources.h"

namespace host {
namespace {

DWORD ReadDword(const BYTE* p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }
WORD ReadWord(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }

// A type or name field of a resource header: an ordinal (0xFFFF, then the number) or a
// zero-terminated UTF-16 string. Gives its length in bytes, 0 if it runs past end.
size_t FieldLength(const BYTE* p, const BYTE* end, bool* isOrdinal, WORD* ordinal) {
  if (end - p < 2) return 0;
  if (ReadWord(p) == 0xFFFF) {
    if (end - p < 4) return 0;
    *isOrdinal = true;
    *ordinal = ReadWord(p + 2);
    return 4;
  }
  *isOrdinal = false;
  for (const BYTE* q = p; end - q >= 2; q += 2)
    if (ReadWord(q) == 0) return (size_t)(q + 2 - p);
  return 0;
}

}  // namespace

const BYTE* FindOrdinalResource(const BYTE* res, size_t resSize, WORD type, WORD name, DWORD* size, WORD* language) {
  size_t at = 0;
  // Each entry: data size, header size, type, name, then the rest of the header; data follows the
  // header, and the next entry starts on the next 4-byte boundary after the data.
  while (resSize - at >= 8) {
    const BYTE* entry = res + at;
    DWORD dataSize = ReadDword(entry);
    DWORD headerSize = ReadDword(entry + 4);
    if (headerSize < 8 || headerSize > resSize - at || dataSize > resSize - at - headerSize) return nullptr;
    const BYTE* headerEnd = entry + headerSize;
    bool typeIsOrdinal = false, nameIsOrdinal = false;
    WORD typeOrdinal = 0, nameOrdinal = 0;
    size_t typeLength = FieldLength(entry + 8, headerEnd, &typeIsOrdinal, &typeOrdinal);
    if (typeLength == 0) return nullptr;
    size_t nameLength = FieldLength(entry + 8 + typeLength, headerEnd, &nameIsOrdinal, &nameOrdinal);
    if (nameLength == 0) return nullptr;
    if (typeIsOrdinal && nameIsOrdinal && typeOrdinal == type && nameOrdinal == name) {
      // After the name, on a 4-byte boundary: data version (4 bytes), memory flags (2), language (2).
      size_t fixed = ((8 + typeLength + nameLength + 3) & ~(size_t)3) + 6;
      if (language) *language = fixed + 2 <= headerSize ? ReadWord(entry + fixed) : 0;
      *size = dataSize;
      return headerEnd;
    }
    size_t next = at + headerSize + dataSize;
    next = (next + 3) & ~(size_t)3;
    if (next <= at) return nullptr;
    at = next;
    if (at > resSize) return nullptr;
  }
  return nullptr;
}

}  // namespace host
