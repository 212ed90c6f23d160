// Reads show files: where a player executable's own bytes end, and where a show block stands.
#include "tools/show_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace showtool {
namespace {

// Little- or big-endian unsigned reads that answer false instead of reading past the end.
struct Reader {
  // Held by reference, so a Reader must not outlive the file bytes it was given.
  const Bytes& bytes;
  bool bigEndian = false;
  // On failure value keeps what it held before. Callers rely on this when they preset a default
  // and ignore the answer, as with the section count in ReadElf and stringSize in ReadPe.
  bool Get(uint64_t at, int size, uint64_t& value) const {
    // The size is compared with the bytes left rather than added to at, because at comes from the
    // file and the sum could wrap. With 10 bytes, at 8 and size 4, 4 > 2 answers false.
    if (at > bytes.size() || (uint64_t)size > bytes.size() - at) return false;
    value = 0;
    for (int i = 0; i < size; i++) {
      // The bytes 12 34 read as 0x1234 when big-endian (shifts 8, 0) and as 0x3412 when
      // little-endian (shifts 0, 8).
      int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
      value |= (uint64_t)bytes[at + i] << shift;
    }
    return true;
  }
};

// Takes the furthest end among the header, both tables and what their entries name. That end may
// lie past the file, which is how TemplateProblem recognises a truncated one.
ExecutableInfo ReadElf(const Bytes& file) {
  ExecutableInfo info;
  // 0x34 bytes is the whole 32-bit header. Byte 4 tells 32-bit from 64-bit and byte 5 the byte
  // order; other values leave the kind Unknown.
  if (file.size() < 0x34 || (file[4] != 1 && file[4] != 2) || (file[5] != 1 && file[5] != 2)) return info;
  const bool wide = file[4] == 2;
  Reader r{file, file[5] == 2};
  uint64_t phoff, shoff, phentsize, phnum, shentsize, shnum;
  bool ok = wide ? r.Get(0x20, 8, phoff) && r.Get(0x28, 8, shoff) && r.Get(0x36, 2, phentsize) &&
                       r.Get(0x38, 2, phnum) && r.Get(0x3A, 2, shentsize) && r.Get(0x3C, 2, shnum)
                 : r.Get(0x1C, 4, phoff) && r.Get(0x20, 4, shoff) && r.Get(0x2A, 2, phentsize) &&
                       r.Get(0x2C, 2, phnum) && r.Get(0x2E, 2, shentsize) && r.Get(0x30, 2, shnum);
  if (!ok) return info;
  info.kind = ExecutableKind::Elf;
  uint64_t end = wide ? 0x40 : 0x34;
  // A section count too large for the header is kept in the size of section 0.
  if (shnum == 0 && shoff != 0) r.Get(shoff + (wide ? 0x20 : 0x14), wide ? 8 : 4, shnum);
  // Tables are walked only as far as the file holds their entries.
  if (phentsize == 0) phnum = 0;
  if (shentsize == 0) shnum = 0;
  // Bounds the loops below against an absurd count: 1000 bytes with 56-byte entries allow 17 + 1
  // passes. The extra one keeps the computed end past the file when the table is cut off.
  phnum = std::min<uint64_t>(phnum, file.size() / std::max<uint64_t>(phentsize, 1) + 1);
  shnum = std::min<uint64_t>(shnum, file.size() / std::max<uint64_t>(shentsize, 1) + 1);
  if (phnum) end = std::max(end, phoff + phnum * phentsize);
  if (shnum) end = std::max(end, shoff + shnum * shentsize);
  for (uint64_t i = 0; i < phnum; i++) {
    uint64_t at = phoff + i * phentsize, offset, size;
    // The size read is the segment's size in the file, not in memory, so zero-filled data adds
    // nothing to the end.
    if (r.Get(at + (wide ? 8 : 4), wide ? 8 : 4, offset) && r.Get(at + (wide ? 0x20 : 0x10), wide ? 8 : 4, size))
      end = std::max(end, offset + size);
  }
  for (uint64_t i = 0; i < shnum; i++) {
    uint64_t at = shoff + i * shentsize, type, offset, size;
    const uint64_t kNoBits = 8;  // a section that takes no room in the file
    if (r.Get(at + 4, 4, type) && type != kNoBits && r.Get(at + (wide ? 0x18 : 0x10), wide ? 8 : 4, offset) &&
        r.Get(at + (wide ? 0x20 : 0x14), wide ? 8 : 4, size))
      end = std::max(end, offset + size);
  }
  info.end = end;
  return info;
}

ExecutableInfo ReadPe(const Bytes& file) {
  ExecutableInfo info;
  Reader r{file};
  uint64_t lfanew, sections, symbols, symbolCount, optionalSize, magic;
  // 24 bytes are the 4-byte signature and the 20-byte COFF header after it. An MZ file without
  // them, such as a plain DOS program, stays Unknown.
  if (!r.Get(0x3C, 4, lfanew) || lfanew + 24 > file.size() || memcmp(&file[lfanew], "PE\0\0", 4) != 0) return info;
  const uint64_t coff = lfanew + 4;
  if (!r.Get(coff + 2, 2, sections) || !r.Get(coff + 8, 4, symbols) || !r.Get(coff + 12, 4, symbolCount) ||
      !r.Get(coff + 16, 2, optionalSize))
    return info;
  info.kind = ExecutableKind::Pe;
  // The section table follows the optional header, whose length differs between 32-bit and 64-bit
  // files, so its stored size is used.
  const uint64_t optional = coff + 20, table = optional + optionalSize;
  uint64_t end = table + 40 * sections;
  for (uint64_t i = 0; i < sections; i++) {
    uint64_t rawSize, rawOffset;
    // A section with no raw data takes no room in the file, so its offset is ignored.
    if (r.Get(table + 40 * i + 16, 4, rawSize) && r.Get(table + 40 * i + 20, 4, rawOffset) && rawSize)
      end = std::max(end, rawOffset + rawSize);
  }
  if (symbols) {
    // Symbols take 18 bytes each, and the string table right after them opens with its own size,
    // those 4 bytes included. If that size cannot be read, 4 stands, so the end still covers the
    // field.
    uint64_t strings = symbols + 18 * symbolCount, stringSize = 4;
    r.Get(strings, 4, stringSize);
    end = std::max(end, strings + stringSize);
  }
  // The certificate table is the one data directory that names a file offset, not an address.
  if (r.Get(optional, 2, magic) && (magic == 0x10B || magic == 0x20B)) {
    // The directory count sits just before the directories. Entries are 8 bytes, so the
    // certificate table, entry 4, starts at 32 and exists only when the count exceeds 4.
    uint64_t directories = optional + (magic == 0x10B ? 96 : 112), count, at, size;
    if (r.Get(directories - 4, 4, count) && count > 4 && r.Get(directories + 32, 4, at) &&
        r.Get(directories + 36, 4, size) && at && size)
      end = std::max(end, at + size);
  }
  info.end = end;
  return info;
}

}  // namespace

ExecutableInfo ReadExecutable(const Bytes& file) {
  if (file.size() >= 4 && memcmp(file.data(),
                                 "\x7F"
                                 "ELF",
                                 4) == 0)
    return ReadElf(file);
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') return ReadPe(file);
  return {};
}

const char* KindName(ExecutableKind kind) {
  switch (kind) {
    case ExecutableKind::Elf:
      return "ELF executable (host player)";
    case ExecutableKind::Pe:
      return "PE executable (Windows player)";
    default:
      return "not an executable (a data file)";
  }
}

// The tests build on each other: each one establishes the range that the next read depends on, so
// their order matters.
std::string CheckBlockAt(const Bytes& file, uint64_t offset) {
  if (offset > file.size() || file.size() - offset < kSignatureLength ||
      memcmp(&file[offset], kSignature, kSignatureLength) != 0)
    return "no show block signature there";
  showwriter::BlockFields block;
  if (!showwriter::ReadBlock(file, offset, block)) return "the file ends inside the show block's header";
  const int64_t dataOffset = block.records[0].dataOffset;
  const int64_t dataLength = block.records[0].dataLength;
  // The data offset counts from the start of the file, not of the block.
  if (dataOffset < (int64_t)(offset + showwriter::kBlockHeaderSize) || dataOffset >= (int64_t)file.size())
    return "its image record 0 points outside the show (data offset " + std::to_string(dataOffset) + ")";
  // 6 bytes is the length of a GIF signature with its version, such as GIF89a.
  if (dataLength < 6 || dataLength > (int64_t)file.size() - dataOffset)
    return "its image record 0 has a data length (" + std::to_string(dataLength) + ") that does not fit the file";
  if (memcmp(&file[dataOffset], "GIF", 3) != 0) return "its image record 0 does not point at GIF data";
  return "";
}

BlockSearch FindShowBlock(const Bytes& file) {
  BlockSearch search;
  ExecutableInfo exe = ReadExecutable(file);
  // Clamped because a truncated executable can claim an end past the file; the search then covers
  // nothing.
  uint64_t from = exe.kind == ExecutableKind::Unknown ? 0 : std::min<uint64_t>(exe.end, file.size());
  auto begin = file.begin() + (ptrdiff_t)from;
  while (true) {
    auto hit = std::search(begin, file.end(), kSignature, kSignature + kSignatureLength);
    if (hit == file.end()) return search;
    uint64_t at = (uint64_t)(hit - file.begin());
    std::string problem = CheckBlockAt(file, at);
    if (problem.empty()) {
      search.found = true;
      search.offset = at;
      search.problem.clear();
      return search;
    }
    // Only the first failed signature is remembered, for the caller's message; a later valid block
    // replaces its offset and clears the problem.
    if (!search.sawSignature) {
      search.sawSignature = true;
      search.offset = at;
      search.problem = problem;
    }
    // Moves on by a single byte, since a rejected match says nothing about where the next
    // signature may begin.
    begin = hit + 1;
  }
}

std::string TemplateProblem(const Bytes& file) {
  ExecutableInfo exe = ReadExecutable(file);
  if (exe.kind == ExecutableKind::Unknown) return "is not a player executable (neither an ELF nor a PE file)";
  // Must come before tail is formed, which would otherwise point past the end of the file.
  if (exe.end > file.size()) return "is cut short: its own sections run past its end";
  auto tail = file.begin() + (ptrdiff_t)exe.end;
  // The bare signature is enough to refuse, even where CheckBlockAt would reject the block.
  // Searching for it before the non-zero test gives the more precise reason.
  auto hit = std::search(tail, file.end(), kSignature, kSignature + kSignatureLength);
  if (hit != file.end())
    return "already carries a show block (at offset " + std::to_string(hit - file.begin()) +
           "): pack onto the bare player, or move this show onto another player with import";
  auto data = std::find_if(tail, file.end(), [](uint8_t b) { return b != 0; });
  if (data != file.end())
    return "has data after the end of its executable (at offset " + std::to_string(data - file.begin()) +
           "): it is not a bare player";
  // A host player is padded with zero bytes up to its show block offset; the linker's own output,
  // which ends with its section table, would have its block read from the wrong place.
  if (exe.kind == ExecutableKind::Elf && exe.end == file.size())
    return "is not padded to its show block offset: take the padded player (build/host/QuillbrookAnimator)";
  return "";
}

}  // namespace showtool
