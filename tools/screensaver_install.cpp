// quillbrook-show install / uninstall: the show in ~/.xscreensaver's programs list, XScreenSaver's settings
// description and the desktops' .desktop entry.
#include "tools/screensaver_install.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/show_file.h"
#include "tools/show_writer.h"

namespace showtool {
namespace {

const char kUsage[] =
    "usage: quillbrook-show install SHOW [--name NAME] [--description TEXT] [--settings-dir DIR]\n"
    "       quillbrook-show uninstall SHOW [--settings-dir DIR]\n"
    "Makes a Linux show (a player with a show packed on) the screen saver: it joins the programs list\n"
    "of ~/.xscreensaver as the one display mode, gets XScreenSaver's settings description (in DIR,\n"
    "/usr/share/xscreensaver/config by default, when writable) and the .desktop entry that\n"
    "mate-screensaver and xfce4-screensaver read. uninstall takes it all out again.\n";

const char kDefaultSettingsDir[] = "/usr/share/xscreensaver/config";
const char kWrittenBy[] = "<!-- Written by quillbrook-show install; uninstall removes it. -->";

struct Refused {
  std::string message;
};
[[noreturn]] void Refuse(const std::string& message) { throw Refused{message}; }

std::string SystemError() { return errno ? std::string(": ") + strerror(errno) : std::string(); }

// --- the .xscreensaver text: resources of "name: value" lines, a value going on after a backslash ---

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

std::string Body(const std::string& line) {
  size_t n = line.size();
  if (n && line[n - 1] == '\n') n--;
  if (n && line[n - 1] == '\r') n--;
  return line.substr(0, n);
}

bool GoesOn(const std::string& line) {
  std::string body = Body(line);
  size_t slashes = 0;
  while (slashes < body.size() && body[body.size() - 1 - slashes] == '\\') slashes++;
  return slashes % 2 == 1;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r") == std::string::npos; }

std::string Trim(const std::string& text) {
  size_t from = text.find_first_not_of(" \t\r");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t\r") - from + 1);
}

// The resource a line begins, as the framework names it ("programs" for "*programs:" too); "" for a comment,
// a blank line or a line of no resource.
std::string ResourceName(const std::string& line) {
  std::string body = Body(line);
  size_t from = body.find_first_not_of(" \t");
  if (from == std::string::npos || body[from] == '!' || body[from] == '#') return "";
  size_t colon = body.find(':', from);
  if (colon == std::string::npos) return "";
  std::string name = Trim(body.substr(from, colon - from));
  for (const char* prefix : {"*", "XScreenSaver.", "XScreenSaver*", "xscreensaver.", "xscreensaver*"})
    if (name.rfind(prefix, 0) == 0) name = name.substr(strlen(prefix));
  return name;
}

struct Resource {
  size_t first = 0, last = 0;  // its lines
  bool found = false;
};

Resource FindResource(const std::vector<std::string>& lines, const std::string& name) {
  Resource r;
  for (size_t i = 0; i < lines.size(); i++) {
    size_t last = i;
    while (last + 1 < lines.size() && GoesOn(lines[last])) last++;
    if (ResourceName(lines[i]) == name) {
      r.first = i;
      r.last = last;
      r.found = true;  // a later setting of the same name is the one that counts
    }
    i = last;
  }
  return r;
}

// One program of the list: where it stands and what it runs.
struct Program {
  size_t firstLine = 0, lastLine = 0;
  std::string text;
};

std::vector<Program> Programs(const std::vector<std::string>& lines, const Resource& r) {
  std::vector<Program> programs;
  Program current;
  bool started = false;
  auto finish = [&](size_t line) {
    if (!Blank(current.text)) {
      current.lastLine = line;
      programs.push_back(current);
    }
    current = Program();
    started = false;
  };
  for (size_t i = r.first; i <= r.last; i++) {
    std::string segment = Body(lines[i]);
    if (i == r.first) segment = segment.substr(segment.find(':') + 1);
    if (GoesOn(lines[i])) segment.pop_back();
    for (size_t at = 0; at < segment.size(); at++) {
      if (segment[at] == '\\' && at + 1 < segment.size() && segment[at + 1] == 'n') {
        finish(i);
        at++;
        continue;
      }
      if (!started && segment[at] != ' ' && segment[at] != '\t') {
        started = true;
        current.firstLine = i;
      }
      current.text += segment[at];
    }
  }
  finish(r.last);
  return programs;
}

// The command a program's text runs: after the disabling "-", a visual ("GL:") and a "quoted name".
std::string CommandOf(const std::string& program) {
  std::string t = Trim(program);
  if (!t.empty() && t[0] == '-') t = Trim(t.substr(1));
  size_t word = t.find_first_of(" \t");
  std::string first = t.substr(0, word);
  if (!first.empty() && first.back() == ':' && first[0] != '"')
    t = Trim(word == std::string::npos ? "" : t.substr(word));
  if (!t.empty() && t[0] == '"') {
    size_t close = t.find('"', 1);
    t = close == std::string::npos ? "" : Trim(t.substr(close + 1));
  }
  return t.substr(0, t.find_first_of(" \t"));
}

// A one-line setting's new value, its name and spacing kept; a new line before the programs list when absent.
void SetValue(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  Resource r = FindResource(lines, name);
  if (!r.found) {
    Resource programs = FindResource(lines, "programs");
    std::string line = name + ":" + (name.size() < 7 ? "\t\t" : "\t") + value + "\n";
    lines.insert(lines.begin() + (long)(programs.found ? programs.first : lines.size()), line);
    return;
  }
  std::string body = Body(lines[r.first]);
  size_t colon = body.find(':');
  size_t valueAt = body.find_first_not_of(" \t", colon + 1);
  std::string kept = body.substr(0, valueAt == std::string::npos ? body.size() : valueAt);
  std::string ending = lines[r.last].substr(Body(lines[r.last]).size());
  lines.erase(lines.begin() + (long)r.first, lines.begin() + (long)r.last + 1);
  lines.insert(lines.begin() + (long)r.first, kept + value + (ending.empty() ? "\n" : ending));
}

std::string ValueOf(const std::vector<std::string>& lines, const std::string& name) {
  Resource r = FindResource(lines, name);
  if (!r.found) return "";
  std::string body = Body(lines[r.first]);
  return Trim(body.substr(body.find(':') + 1));
}

// The setting back as it stood in before's lines, or gone when before had none.
void RestoreSetting(std::vector<std::string>& lines, const std::vector<std::string>& before, const std::string& name) {
  Resource now = FindResource(lines, name);
  Resource then = FindResource(before, name);
  std::vector<std::string> old;
  if (then.found) old.assign(before.begin() + (long)then.first, before.begin() + (long)then.last + 1);
  if (now.found) {
    lines.erase(lines.begin() + (long)now.first, lines.begin() + (long)now.last + 1);
    lines.insert(lines.begin() + (long)now.first, old.begin(), old.end());
  } else if (then.found) {
    Resource programs = FindResource(lines, "programs");
    lines.insert(lines.begin() + (long)(programs.found ? programs.first : lines.size()), old.begin(), old.end());
  }
}

// --- names, texts and paths: the show's name is the user's, and goes into files and command lines ---

bool SafeFileName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
  return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-") ==
         std::string::npos;
}

// The path as the programs list and the .desktop entry take it without quoting: no shell character in it.
bool SafePath(const std::string& path) {
  return path.size() < 512 &&
         path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-") ==
             std::string::npos;
}

// One line of text for a name or a description: valid UTF-8, no control characters, no quote or backslash
// (the programs list has no escape for them), at most maxBytes long.
std::string OneLine(const std::string& text, size_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; k++) valid = ((unsigned char)text[i + k] >> 6) == 2;
    std::string piece = valid ? text.substr(i, length) : "?";
    i += valid ? length : 1;
    if (piece.size() == 1 && ((unsigned char)piece[0] < 0x20 || piece[0] == 0x7F)) piece = " ";
    if (piece == "\"") piece = "'";
    if (piece == "\\") piece = "/";
    if (piece == " " && (out.empty() || out.back() == ' ')) continue;
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// "holiday-show" as "Holiday Show".
std::string NameFromFile(const std::string& file) {
  std::string name;
  bool wordStart = true;
  for (char c : file) {
    if (c == '-' || c == '_' || c == '.') {
      if (!name.empty() && name.back() != ' ') name += ' ';
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return OneLine(name, 60);
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '\'')
      out += "&apos;";
    else
      out += c;
  }
  return out;
}

// A .desktop string value: its escapes for backslash and the white-space characters (there are none left).
std::string DesktopEscaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

struct Paths {
  std::string show;      // the show's absolute path
  std::string file;      // its file name: the name of its settings description and .desktop entry
  std::string config;    // ~/.xscreensaver (the file a link of that name points at)
  std::string data;      // the folder for what XScreenSaver's own files cannot hold
  std::string before;    // ~/.xscreensaver as it was before the install
  std::string desktop;   // the .desktop entry
  std::string settings;  // the settings description in XScreenSaver's folder
};

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

Paths FindPaths(const std::string& show, const std::string& settingsDir, bool mustExist) {
  Paths p;
  p.show = show;
  if (show.find('/') == std::string::npos && access(show.c_str(), F_OK) != 0) {
    // A bare name is looked for on PATH, as the shell would.
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
      size_t end = dirs.find(':', at);
      end = end == std::string::npos ? dirs.size() : end;
      std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + show;
      if (access(candidate.c_str(), X_OK) == 0) {
        p.show = candidate;
        break;
      }
      at = end + 1;
    }
  }
  if (mustExist && access(p.show.c_str(), F_OK) != 0) Refuse("cannot find the show " + show + SystemError());
  p.show = Absolute(p.show);
  p.file = p.show.substr(p.show.rfind('/') + 1);
  if (!SafeFileName(p.file))
    Refuse("the show's file name \"" + OneLine(p.file, 80) +
           "\" would name XScreenSaver's files: rename it to letters, digits and . _ + - (at most 64, not starting "
           "with . or -)");
  if (!SafePath(p.show))
    Refuse("the show's path " + OneLine(p.show, 200) +
           " has characters that a command line would read as the shell's: keep the show in a folder whose path "
           "has only letters, digits and / . _ + -");
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') Refuse("HOME is not set to a folder: it is where ~/.xscreensaver lives");
  p.config = Absolute(std::string(home) + "/.xscreensaver");
  const char* dataHome = getenv("XDG_DATA_HOME");
  std::string data = dataHome && dataHome[0] == '/' ? dataHome : std::string(home) + "/.local/share";
  p.data = data + "/quillbrook";
  p.before = p.data + "/" + p.file + ".xscreensaver-before";
  p.desktop = data + "/applications/screensavers/quillbrook-" + p.file + ".desktop";
  p.settings = settingsDir + "/" + p.file + ".xml";
  return p;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadText(const std::string& path) {
  showwriter::Bytes bytes;
  errno = 0;
  if (!showwriter::ReadFile(path, bytes)) Refuse("cannot read " + path + SystemError());
  return std::string(bytes.begin(), bytes.end());
}

void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string folder = path.substr(0, at);
    errno = 0;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) Refuse("cannot make the folder " + folder + SystemError());
  }
}

// Written beside the file and renamed over it: a reader sees the old text or the new, never a part.
void WriteText(const std::string& path, const std::string& text, unsigned mode) {
  MakeFolders(path);
  struct stat info;
  if (stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
  errno = 0;
  if (!showwriter::WriteFileAtomically(path, showwriter::Bytes(text.begin(), text.end()), mode))
    Refuse("cannot write " + path + SystemError());
}

// The show's one-line description when none is given: its message, when that is plain text.
std::string DefaultDescription(const showwriter::Bytes& file) {
  BlockSearch block = FindShowBlock(file);
  std::string message;
  if (block.found) {
    for (uint64_t at = block.offset + showwriter::kMessageOffset; at < file.size() && file[at]; at++)
      message += (char)file[at];
  }
  bool plain = !message.empty();
  for (char c : message) plain = plain && c >= 0x20 && c < 0x7F;
  if (!plain) return "A QuillbrookAnimator show: bouncing pictures and a scrolling message.";
  return OneLine("A QuillbrookAnimator show: \u201C" + message + "\u201D over bouncing pictures.", 200);
}

std::string ProgramLine(const std::string& name, const std::string& command) {
  return "  \"" + name + "\"  " + command + " --root\t\t\t\t    \\n\\\n";
}

std::string SettingsXml(const Paths& p, const std::string& name, const std::string& description) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kWrittenBy) + "\n<screensaver name=\"" +
         XmlEscaped(p.file) + "\" _label=\"" + XmlEscaped(name) +
         "\">\n  <command arg=\"--root\"/>\n  <_description>\n" + XmlEscaped(description) +
         "\n  </_description>\n</screensaver>\n";
}

std::string DesktopEntry(const Paths& p, const std::string& name, const std::string& description) {
  // The savers start it with the window in $XSCREENSAVER_WINDOW, as XScreenSaver does.
  return "[Desktop Entry]\nType=Application\nName=" + DesktopEscaped(name) +
         "\nComment=" + DesktopEscaped(description) + "\nExec=" + p.show + "\nTryExec=" + p.show +
         "\nStartupNotify=false\nTerminal=false\nCategories=Screensaver;\nX-Written-By=quillbrook-show install\n";
}

struct Arguments {
  std::string show, name, description, settingsDir = kDefaultSettingsDir;
  bool help = false;
};

Arguments ReadArguments(const std::vector<std::string>& args, bool install) {
  Arguments a;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); i++) {
    std::string arg = args[i], value;
    bool hasValue = false;
    size_t equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    bool takesValue = arg == "--settings-dir" || (install && (arg == "--name" || arg == "--description"));
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (takesValue) {
      if (!hasValue) {
        if (i + 1 >= args.size()) Refuse(arg + " needs a value");
        value = args[++i];
      }
      (arg == "--name" ? a.name : arg == "--description" ? a.description : a.settingsDir) = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      Refuse("unknown option " + OneLine(arg, 60) + " (see quillbrook-show " + (install ? "install" : "uninstall") +
             " --help)");
    } else {
      operands.push_back(args[i]);
    }
  }
  if (!a.help && operands.size() != 1) Refuse("name one show: the Linux player with a show packed on");
  if (!a.help) a.show = operands[0];
  return a;
}

}  // namespace

ConfigEdit AddProgram(const std::string& config, const std::string& entryLine, const std::string& command) {
  ConfigEdit edit;
  std::vector<std::string> lines = Lines(config);
  Resource r = FindResource(lines, "programs");
  if (!r.found) {
    if (!lines.empty() && lines.back().back() != '\n') lines.back() += "\n";
    lines.push_back("programs:\t\t\t\t\t\t\t\t      \\\n");
    lines.push_back(entryLine);
    lines.push_back("\n");
    edit.index = 0;
    edit.changed = true;
  } else {
    std::vector<Program> programs = Programs(lines, r);
    for (size_t k = 0; k < programs.size() && edit.index < 0; k++)
      if (CommandOf(programs[k].text) == command) edit.index = (int)k;
    if (edit.index < 0) {
      // After the last line that ends a program of the list and goes on: the new line then ends its own
      // program and goes on in turn, and no other line changes.
      size_t after = SIZE_MAX;
      for (size_t i = r.first; i <= r.last; i++) {
        if (!GoesOn(lines[i])) continue;
        std::string segment = Body(lines[i]);
        segment.pop_back();
        if (i == r.first) segment = segment.substr(segment.find(':') + 1);
        std::string tail = Trim(segment);
        if ((i == r.first && tail.empty()) || (tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "\\n") == 0))
          after = i;
      }
      if (after == SIZE_MAX) {
        edit.problem =
            "its programs list is not written one program a line (each line ending in \\n\\); XScreenSaver's "
            "settings write it so when you save them once, or add this line to it yourself:\n" +
            entryLine;
        return edit;
      }
      int index = 0;
      for (const Program& p : programs)
        if (p.lastLine <= after) index++;
      lines.insert(lines.begin() + (long)after + 1, entryLine);
      edit.index = index;
      edit.changed = true;
    }
  }
  SetValue(lines, "mode", "one");
  SetValue(lines, "selected", std::to_string(edit.index));
  edit.text = Join(lines);
  edit.ok = true;
  return edit;
}

ConfigEdit RemoveProgram(const std::string& config, const std::string& command, const std::string& before) {
  ConfigEdit edit;
  std::vector<std::string> lines = Lines(config);
  edit.text = config;
  edit.ok = true;
  Resource r = FindResource(lines, "programs");
  if (!r.found) return edit;
  std::vector<Program> programs = Programs(lines, r);
  for (size_t k = 0; k < programs.size() && edit.index < 0; k++) {
    const Program& p = programs[k];
    bool alone = p.firstLine == p.lastLine && p.firstLine != r.first && p.firstLine != r.last;
    for (size_t other = 0; alone && other < programs.size(); other++)
      alone = other == k || (programs[other].firstLine != p.firstLine && programs[other].lastLine != p.firstLine);
    if (CommandOf(p.text) != command) continue;
    if (!alone) {
      edit.ok = false;
      edit.problem = "its programs list runs the show on a line shared with other programs; take it out there yourself";
      return edit;
    }
    edit.index = (int)k;
    edit.changed = true;
    lines.erase(lines.begin() + (long)p.firstLine);
  }
  if (edit.index < 0) return edit;
  std::vector<std::string> old = Lines(before);
  // A list that the install began (there was none before) goes with its show when nothing else is in it.
  r = FindResource(lines, "programs");
  if (!FindResource(old, "programs").found && r.found && Programs(lines, r).empty())
    lines.erase(lines.begin() + (long)r.first, lines.begin() + (long)r.last + 1);
  std::string selected = ValueOf(lines, "selected");
  int chosen = selected.empty() ? -1 : atoi(selected.c_str());
  if (ValueOf(lines, "mode") == "one" && chosen == edit.index) {
    RestoreSetting(lines, old, "mode");
    RestoreSetting(lines, old, "selected");
  } else if (chosen > edit.index) {
    SetValue(lines, "selected", std::to_string(chosen - 1));
  }
  edit.text = Join(lines);
  return edit;
}

namespace {

void Install(const Arguments& a, const Paths& p, std::ostream& out) {
  showwriter::Bytes file;
  errno = 0;
  if (!showwriter::ReadFile(p.show, file)) Refuse("cannot read the show " + p.show + SystemError());
  ExecutableInfo exe = ReadExecutable(file);
  if (exe.kind != ExecutableKind::Elf)
    Refuse(p.show + " is not a Linux show" +
           (exe.kind == ExecutableKind::Pe ? ": it is a Windows one (pack the show onto the Linux player)" : ""));
  if (!FindShowBlock(file).found)
    Refuse(p.show + " carries no show: pack one onto the player first (quillbrook-show pack)");
  if (access(p.show.c_str(), X_OK) != 0) Refuse(p.show + " cannot be run: make it executable (chmod +x)");
  std::string name = OneLine(a.name.empty() ? NameFromFile(p.file) : a.name, 60);
  std::string description = OneLine(a.description.empty() ? DefaultDescription(file) : a.description, 200);
  if (name.empty()) name = p.file;

  bool existed = Exists(p.config);
  std::string config = existed ? ReadText(p.config) : "";
  ConfigEdit edit = AddProgram(config, ProgramLine(name, p.show), p.show);
  if (!edit.ok) Refuse("cannot add the show to " + p.config + ": " + edit.problem);
  // The file as it was before the show came in; an install again keeps the first one's.
  if (existed && edit.changed) WriteText(p.before, config, 0600);
  if (edit.text != config) WriteText(p.config, edit.text, 0644);
  if (!existed)
    out << "made " << p.config << " with \"" << name
        << "\" as the one display mode; every other setting is XScreenSaver's default\n";
  else
    out << (edit.changed ? "added \"" + name + "\" to " : "\"" + name + "\" was already in ") << p.config
        << ", now the one display mode"
        << (Exists(p.before) ? " (the file as it was: " + p.before + ")" : std::string()) << "\n";

  WriteText(p.desktop, DesktopEntry(p, name, description), 0644);
  out << "wrote " << p.desktop << " (for mate-screensaver and xfce4-screensaver)\n";

  std::string xml = SettingsXml(p, name, description);
  if (Exists(p.settings) && ReadText(p.settings).find(kWrittenBy) == std::string::npos) {
    out << "left " << p.settings << " alone: it describes another display mode of that name\n";
  } else if (access(a.settingsDir.c_str(), W_OK) == 0) {
    WriteText(p.settings, xml, 0644);
    out << "wrote " << p.settings << " (its description in XScreenSaver's settings)\n";
  } else {
    std::string kept = p.data + "/" + p.file + ".xml";
    WriteText(kept, xml, 0644);
    out << "XScreenSaver's settings read descriptions only from " << a.settingsDir
        << "; to show this one there:\n  sudo install -m 644 " << kept << " " << a.settingsDir << "/\n";
  }
}

void Uninstall(const Paths& p, std::ostream& out) {
  if (Exists(p.config)) {
    std::string config = ReadText(p.config);
    std::string before = Exists(p.before) ? ReadText(p.before) : "";
    ConfigEdit edit = RemoveProgram(config, p.show, before);
    if (!edit.ok) Refuse("cannot take the show out of " + p.config + ": " + edit.problem);
    if (edit.changed) {
      errno = 0;
      if (edit.text.empty() && !Exists(p.before)) {
        if (unlink(p.config.c_str()) != 0) Refuse("cannot remove " + p.config + SystemError());
        out << "removed " << p.config << ", which held only the show\n";
      } else {
        WriteText(p.config, edit.text, 0644);
        out << "took the show out of " << p.config << "\n";
      }
    }
  }
  for (const std::string& path : {p.before, p.desktop, p.data + "/" + p.file + ".xml", p.settings}) {
    if (!Exists(path)) continue;
    if (path == p.settings && ReadText(path).find(kWrittenBy) == std::string::npos) continue;
    errno = 0;
    if (unlink(path.c_str()) != 0) Refuse("cannot remove " + path + SystemError());
    out << "removed " << path << "\n";
  }
  // The folders of ours, when nothing else is left in them.
  rmdir(p.data.c_str());
  rmdir(p.desktop.substr(0, p.desktop.rfind('/')).c_str());
}

int Run(const std::vector<std::string>& args, bool install, std::ostream& out, std::ostream& err) {
  try {
    Arguments a = ReadArguments(args, install);
    if (a.help) {
      out << kUsage;
      return 0;
    }
    Paths p = FindPaths(a.show, a.settingsDir, install);
    if (install)
      Install(a, p, out);
    else
      Uninstall(p, out);
    return 0;
  } catch (const Refused& r) {
    err << "quillbrook-show " << (install ? "install" : "uninstall") << ": " << r.message << "\n";
    return 1;
  }
}

}  // namespace

int InstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, true, out, err);
}

int UninstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, false, out, err);
}

}  // namespace showtool
