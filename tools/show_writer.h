// Builds show blocks from settings and GIF bytes, and appends them to a template player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/block_layout.h"

namespace showwriter {

using Bytes = std::vector<uint8_t>;

struct ImageSettings {
  int32_t width = 0;
  int32_t height = 0;
  int32_t transparentIndex = kNoSeeThrough;
  char imageType = 'g';
};

// The see-through index of the delivered block's picture (and its text colour).
constexpr int32_t kDeliveredSeeThrough = 250;

// The settings of a show; the defaults are those of the block the delivered player carries.
struct ShowSettings {
  std::string signature = kSignature;  // kSignatureLength bytes are written: cut or zero-padded
  int32_t headerWord = 3;
  ImageSettings image;  // record 0; records 1 to 4 are written empty, pointing at the file's end
  uint8_t spriteCount = 4;
  uint8_t collisionOn = 1;
  uint8_t scrollSpeed = 2;
  uint8_t fontFace = 1;
  uint8_t fontHeight = 50;
  uint8_t textPlace = 3;
  uint8_t fontWeight = 1;
  uint8_t italic = 0;
  uint8_t reservedA = 0;
  uint8_t reservedB = 0;
  uint8_t fixedBackground = 1;
  uint8_t backgroundIndex = 0;
  uint8_t reservedC = 1;
  uint8_t textColorIndex = 250;
  std::string message = "QuillbrookAnimator";  // at most kMessageSize bytes are written
};

// The block as it stands at blockOffset of its show file: header, one zero byte, the GIF.
// Every dataOffset is absolute (blockOffset + position in the block).
Bytes BuildBlock(const ShowSettings& settings, const Bytes& gif, uint32_t blockOffset);

// One image record as it stands in a block.
struct RecordFields {
  int32_t width = 0, height = 0, transparentIndex = 0, dataOffset = 0, dataLength = 0;
  char imageType = 0;
};

// A block read back: the settings (image = record 0, the message up to its first zero byte) and
// every record as it stands.
struct BlockFields {
  ShowSettings settings;
  RecordFields records[kRecordCount];
};

// The inverse of BuildBlock: the fields of the block at offset. False when the file ends before the header does.
bool ReadBlock(const Bytes& file, uint64_t offset, BlockFields& out);

void PutLong(Bytes& bytes, uint32_t at, int32_t value);
int32_t GetLong(const Bytes& bytes, uint32_t at);

bool ReadFile(const std::string& path, Bytes& out);
// The folder of this program's own file (by /proc/self/exe, never by PATH); empty when unknown.
std::string OwnFolder();
// Writes to a temporary file beside path and renames it, with the mode bits; another user's file replaced
// keeps its owner and mode.
bool WriteFileAtomically(const std::string& path, const Bytes& bytes, unsigned mode);

// A show file: the template player's bytes followed by the block, whose offsets count from
// the template's length. Returns false (and writes nothing) if a file cannot be read or written.
bool WriteShow(const std::string& templatePath, const std::string& outputPath, const ShowSettings& settings,
               const Bytes& gif);

// The development build's "file.dat": the block at offset 0.
bool WriteDataFile(const std::string& outputPath, const ShowSettings& settings, const Bytes& gif);

}  // namespace showwriter
