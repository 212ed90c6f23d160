// What the show tool's commands share: refusals, options, and inputs and outputs handled safely.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/option_text.h"
#include "tools/show_file.h"
#include "tools/show_writer.h"

namespace showtool {

using showwriter::Bytes;

// A command refused: the reason, printed as one line after "quillbrook-show: ", and exit code 1.
struct Refusal {
  std::string message;
};
[[noreturn]] void Refuse(const std::string& message);
// An allocation that fails (std::bad_alloc) is refused with this, like any other refusal.
constexpr char kOutOfMemory[] = "out of memory: the work needs more memory than this process may have";


// A regular file (or "-", standard input) of at most kMaxInputBytes, or a refusal naming its role.
Bytes ReadInput(const std::string& path, const std::string& role);
bool SameFile(const std::string& a, const std::string& b);
// The file to write: a new file, or a regular file (through a link to it) that is replaced whole;
// anything else is refused (renaming onto a device or a FIFO would replace it, not write to it).
std::string OutputTarget(const std::string& path);
// Writes atomically to OutputTarget(path), or refuses.
void WriteOutput(const std::string& path, const Bytes& bytes, unsigned mode);
unsigned ModeOf(const std::string& path, unsigned fallback);  // the permission bits, never set-id bits

// The show block of the file, or a refusal saying why it holds none. acceptDamaged: a signature with
// a whole header after it is taken although its image record is damaged (info describes it).
BlockSearch RequireShowBlock(const Bytes& file, const std::string& path, bool acceptDamaged = false);

// Options of one command: "--name value", "--name=value" and flags; the rest are operands.
struct Options {
  std::map<std::string, std::string> values;
  std::vector<std::string> operands;
  bool help = false;

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
};

Options ParseOptions(const std::vector<std::string>& args, const std::string& command,
                     const std::vector<std::string>& withValue, const std::vector<std::string>& flags);
// A whole number from low to high, or fallback when the option is not given.
int Number(const Options& options, const std::string& name, int fallback, int low, int high);
std::string RequireOne(const Options& options, const std::string& name, const std::string& what);
void OnlyOperands(const Options& options, size_t count, const std::string& command);

}  // namespace showtool
