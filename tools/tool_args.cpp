// What the show tool's commands share: refusals, options, and inputs and outputs handled safely.
#include "tools/tool_args.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/picture_input.h"

namespace showtool {
namespace {

// Turns a command's raw arguments and paths into checked values, and ends the command with a
// thrown Refusal when something does not fit. ParseOptions sorts the arguments into values and
// operands, which Number, RequireOne and OnlyOperands then check one by one. For files, ReadInput
// fetches the bytes, RequireShowBlock finds the block in them, and WriteOutput settles the real
// target through OutputTarget before it writes. Because Refuse does not return, the code after a
// check can rely on what was checked. SystemError reads errno as it stands, so it must be called
// right after the failure.
std::string SystemError() { return errno ? std::string(": ") + strerror(errno) : std::string(); }

}  // namespace

[[noreturn]] void Refuse(const std::string& message) { throw Refusal{message}; }

Bytes ReadInput(const std::string& path, const std::string& role) {
  Bytes bytes;
  std::string error;
  if (!ReadBoundedFile(path, bytes, error))
    Refuse("the " + role + " " + (path == "-" ? "on standard input" : path) + " " + error);
  return bytes;
}

// Compares device and inode, so two names or links for one file count as the same. Standard input,
// or a path that cannot be examined, such as an output not yet made, gives false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return a != "-" && b != "-" && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

std::string OutputTarget(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    // A path that does not exist yet is a new file and is handed back as given.
    if (errno == ENOENT) return path;
    Refuse("cannot write " + path + SystemError());
  }
  const char* what = S_ISDIR(info.st_mode)    ? "a directory"
                     : S_ISCHR(info.st_mode)  ? "a character device"
                     : S_ISBLK(info.st_mode)  ? "a block device"
                     : S_ISFIFO(info.st_mode) ? "a FIFO"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                     : !S_ISREG(info.st_mode) ? "a special file"
                                              : nullptr;
  if (what) Refuse("the output " + path + " is " + what + ", not a regular file: name a file to write");
  char resolved[PATH_MAX];
  // Links are resolved because the later rename would otherwise replace the link itself and leave
  // the file it points to unchanged.
  if (!realpath(path.c_str(), resolved)) Refuse("cannot write " + path + SystemError());
  // Files under /proc can pass for regular ones in the test above, so they are told apart by their
  // resolved path.
  if (strncmp(resolved, "/proc/", 6) == 0) Refuse("the output " + path + " is a process's file, not a file to write");
  return resolved;
}

void WriteOutput(const std::string& path, const Bytes& bytes, unsigned mode) {
  const std::string target = OutputTarget(path);
  // Clears any earlier error, so that the refusal does not report a stale reason.
  errno = 0;
  if (!showwriter::WriteFileAtomically(target, bytes, mode)) Refuse("cannot write " + path + SystemError());
}

unsigned ModeOf(const std::string& path, unsigned fallback) {
  struct stat info;
  if (path == "-" || stat(path.c_str(), &info) != 0) return fallback;
  return info.st_mode & 0777;  // the permission bits, never set-id bits
}

Options ParseOptions(const std::vector<std::string>& args, const std::string& command,
                     const std::vector<std::string>& withValue, const std::vector<std::string>& flags) {
  Options options;
  auto known = [](const std::vector<std::string>& list, const std::string& name) {
    for (const auto& n : list)
      if (n == name) return true;
    return false;
  };
  // Starts at 1 because args[0] is not an option; the commands' arguments follow it.
  for (size_t i = 1; i < args.size(); i++) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "-o") arg = "--output";
    // A lone "-" is an operand, as it stands for standard input; an empty argument is one too.
    if (arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    // Splits at the first equals sign, so "--output=a=b" gives the value "a=b".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inlineValue = true;
    }
    // Both spellings are stored under one name, so giving one of each is also caught as a repeat
    // below. A repeated flag is let through.
    if (name == "--text-color") name = "--text-colour";
    // A second value would silently replace the first: which one the user meant is theirs to say.
    if (options.values.count(name) && known(withValue, name)) Refuse(name + " is given twice: give it once");
    if (known(flags, name)) {
      if (inlineValue) Refuse(name + " takes no value");
      options.values[name] = "yes";
    } else if (known(withValue, name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) Refuse(name + " needs a value");
        // Takes the next argument whatever it looks like, so a value such as -5 may begin with a
        // dash; advancing i keeps it from being parsed again.
        value = args[++i];
      }
      options.values[name] = value;
    } else {
      Refuse("unknown option " + name + " for " + command + " (see quillbrook-show " + command + " --help)");
    }
  }
  return options;
}

int Number(const Options& options, const std::string& name, int fallback, int low, int high) {
  // The fallback is returned without a range check, so a caller may pass one outside low to high
  // to mean "not given".
  if (!options.Has(name)) return fallback;
  int value = 0;
  std::string error;
  if (!WholeNumber(options.Get(name), name, low, high, value, error)) Refuse(error);
  return value;
}

std::string RequireOne(const Options& options, const std::string& name, const std::string& what) {
  // An option given with an empty value counts as missing.
  if (!options.Has(name) || options.Get(name).empty()) Refuse("missing " + name + " " + what);
  return options.Get(name);
}

void OnlyOperands(const Options& options, size_t count, const std::string& command) {
  // Sets an upper limit only: fewer operands pass, and the first one too many is named.
  if (options.operands.size() > count)
    Refuse("unexpected argument " + Quote(options.operands[count]) + " for " + command + " (see quillbrook-show " +
           command + " --help)");
}

BlockSearch RequireShowBlock(const Bytes& file, const std::string& path, bool acceptDamaged) {
  const BlockSearch search = FindShowBlock(file);
  // The signature test comes first because offset has a meaning only when one was seen.
  const bool whole = search.sawSignature && file.size() - search.offset >= showwriter::kBlockHeaderSize;
  if (search.found || (acceptDamaged && whole)) return search;
  if (search.sawSignature)
    Refuse(path + " has a show block signature at offset " + std::to_string(search.offset) + ", but " + search.problem);
  Refuse(path + " holds no show block (no \"" + std::string(kSignature) + "\" signature after its executable)");
}

}  // namespace showtool
