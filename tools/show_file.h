// Reads show files: where a player executable's own bytes end, and where a show block stands.
#pragma once

#include <cstdint>
#include <string>

#include "tools/show_writer.h"

namespace showtool {

using showwriter::Bytes;

enum class ExecutableKind { Unknown, Elf, Pe };

struct ExecutableInfo {
  ExecutableKind kind = ExecutableKind::Unknown;
  uint64_t end = 0;  // the first byte after its headers, tables and sections
};

// The kind and the end of the executable that begins the file; Unknown when it is neither ELF nor PE.
ExecutableInfo ReadExecutable(const Bytes& file);

const char* KindName(ExecutableKind kind);

// Empty when a well-formed block starts at offset: its signature, a whole header, and an image
// record 0 whose GIF data lies inside the file after the header. Otherwise what is wrong.
std::string CheckBlockAt(const Bytes& file, uint64_t offset);

struct BlockSearch {
  bool found = false;
  uint64_t offset = 0;  // of the block when found, else of the first signature seen (if any)
  bool sawSignature = false;
  std::string problem;  // why the first signature seen is not a block
};

// Looks for the block's signature after the executable's end (from the start when the file is not
// an executable, as a development build's "file.dat") and takes the first one that checks out.
BlockSearch FindShowBlock(const Bytes& file);

// Empty when the file can serve as a template: a player executable with nothing after its
// own bytes but the zero padding up to its show block offset. Otherwise the reason, as a phrase
// that follows the template's name.
std::string TemplateProblem(const Bytes& file);

}  // namespace showtool
