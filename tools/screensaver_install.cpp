// quillbrook-show install / uninstall: the show in ~/.xscreensaver's programs list, XScreenSaver's settings
// description and the desktops' .desktop entry.
#include "tools/screensaver_install.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/show_file.h"
#include "tools/show_writer.h"

namespace showtool {
namespace {

const char kPackagedUsage[] =
    "usage: quillbrook-show install [SHOW] [--name NAME]\n"
    "       quillbrook-show uninstall [SHOW]\n"
    "Makes the package's display mode the screen saver of XScreenSaver (the one display mode of\n"
    "~/.xscreensaver; the file as it was is kept first) and chooses the Linux show SHOW for it: the\n"
    "mode plays the show named by $XDG_CONFIG_HOME/quillbrook/show (~/.config by default), and the\n"
    "demo show until one is chosen, as it does in mate-screensaver and xfce4-screensaver, which list\n"
    "it by themselves. Without SHOW the mode plays the demo. uninstall takes the mode out of\n"
    "~/.xscreensaver again (putting back the mode you had) and forgets the chosen show.\n";

const char kUsage[] =
    "usage: quillbrook-show install SHOW [--name NAME] [--description TEXT] [--settings-dir DIR]\n"
    "       quillbrook-show uninstall SHOW [--settings-dir DIR]\n"
    "Makes a Linux show (a player with a show packed on) the screen saver: it joins the programs list\n"
    "of ~/.xscreensaver as the one display mode, gets XScreenSaver's settings description (in DIR,\n"
    "/usr/share/xscreensaver/config by default; when it is not yours, the sudo line that puts it there).\n"
    "Every check comes before the first change, and the file as it was is kept first. uninstall takes it\n"
    "all out again. mate-screensaver and xfce4-screensaver run only programs in their own folders: for\n"
    "them, install the package, whose display mode plays the show.\n";

const char kDefaultSettingsDir[] = "/usr/share/xscreensaver/config";
const char kWrittenBy[] = "<!-- Written by quillbrook-show install; uninstall removes it. -->";
const char kDesktopWrittenBy[] = "\nX-Written-By=quillbrook-show install\n";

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

// The line ending of lines[i], or of the nearest line before it that has one: "\r\n" in a CRLF file.
std::string EndingNear(const std::vector<std::string>& lines, size_t i) {
  for (size_t k = std::min(i + 1, lines.size()); k-- > 0;) {
    const std::string& line = lines[k];
    if (line.empty() || line.back() != '\n') continue;
    return line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
  }
  return "\n";
}

// The last line gets an ending when it has none, so that a line can follow it.
void EndLastLine(std::vector<std::string>& lines) {
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += EndingNear(lines, lines.size());
}

// A one-line setting's new value, its name and spacing kept; a new line before the programs list when absent.
void SetValue(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  Resource r = FindResource(lines, name);
  if (!r.found) {
    Resource programs = FindResource(lines, "programs");
    size_t at = programs.found ? programs.first : lines.size();
    if (at == lines.size()) EndLastLine(lines);
    std::string line = name + ":" + (name.size() < 7 ? "\t\t" : "\t") + value + EndingNear(lines, at);
    lines.insert(lines.begin() + (long)at, line);
    return;
  }
  std::string body = Body(lines[r.first]);
  size_t colon = body.find(':');
  size_t valueAt = body.find_first_not_of(" \t", colon + 1);
  std::string kept = body.substr(0, valueAt == std::string::npos ? body.size() : valueAt);
  std::string ending = lines[r.last].substr(Body(lines[r.last]).size());
  lines.erase(lines.begin() + (long)r.first, lines.begin() + (long)r.last + 1);
  lines.insert(lines.begin() + (long)r.first, kept + value + (ending.empty() ? EndingNear(lines, r.first) : ending));
}

std::string ValueOf(const std::vector<std::string>& lines, const std::string& name) {
  Resource r = FindResource(lines, name);
  if (!r.found) return "";
  std::string body = Body(lines[r.first]);
  return Trim(body.substr(body.find(':') + 1));
}

// The selection's number, -1 when there is none or it is no number.
int Selected(const std::vector<std::string>& lines) {
  std::string value = ValueOf(lines, "selected");
  char* end = nullptr;
  long n = strtol(value.c_str(), &end, 10);
  return value.empty() || *end || n < -1 || n > INT_MAX ? -1 : (int)n;
}

std::vector<Program> ProgramsOf(const std::vector<std::string>& lines) {
  Resource r = FindResource(lines, "programs");
  return r.found ? Programs(lines, r) : std::vector<Program>();
}

int IndexOf(const std::vector<Program>& programs, const std::string& command) {
  for (size_t k = 0; k < programs.size(); k++)
    if (CommandOf(programs[k].text) == command) return (int)k;
  return -1;
}

// The command of the program the selection names, "" when it names none.
std::string SelectedCommand(const std::vector<std::string>& lines) {
  std::vector<Program> programs = ProgramsOf(lines);
  int k = Selected(lines);
  return k >= 0 && k < (int)programs.size() ? CommandOf(programs[(size_t)k].text) : "";
}

// The setting back as it stood in before's lines, or gone when before had none.
void RestoreSetting(std::vector<std::string>& lines, const std::vector<std::string>& before, const std::string& name) {
  Resource now = FindResource(lines, name);
  Resource then = FindResource(before, name);
  std::vector<std::string> old;
  if (then.found) old.assign(before.begin() + (long)then.first, before.begin() + (long)then.last + 1);
  if (!old.empty() && old.back().back() != '\n') old.back() += EndingNear(before, then.last);
  if (now.found) {
    lines.erase(lines.begin() + (long)now.first, lines.begin() + (long)now.last + 1);
    lines.insert(lines.begin() + (long)now.first, old.begin(), old.end());
  } else if (then.found) {
    Resource programs = FindResource(lines, "programs");
    size_t at = programs.found ? programs.first : lines.size();
    if (at == lines.size()) EndLastLine(lines);
    lines.insert(lines.begin() + (long)at, old.begin(), old.end());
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

// --- the record of the first install: the display mode as it was before any show of ours came in ---

// Kept beside the backups; the uninstall of the last show named in it puts the mode back and removes it.
// Its lines: "! key: value" for what is known of the file, then the mode and selection lines as they were.
struct Record {
  bool found = false;
  bool fileMade = false;  // there was no ~/.xscreensaver: the last uninstall removes what is left of it
  bool listMade = false;  // it had no programs list
  bool bareEnd = false;   // its last line, lastLine, had no line ending
  std::string lastLine;
  std::string selectedCommand;        // the program its selection named
  std::vector<std::string> settings;  // its mode and selected lines
  std::vector<std::string> shows;     // the shows installed since, by path
};

const char kRecordHead[] =
    "! Written by quillbrook-show install: the display mode of ~/.xscreensaver before the first show came in.\n"
    "! The uninstall of the last show named here puts it back.\n";

Record RecordOf(const std::string& text, bool exists) {
  Record record;
  record.found = true;
  record.fileMade = !exists;
  std::vector<std::string> lines = Lines(text);
  record.listMade = !FindResource(lines, "programs").found;
  record.bareEnd = !lines.empty() && lines.back().back() != '\n';
  if (record.bareEnd) record.lastLine = lines.back();
  record.selectedCommand = SelectedCommand(lines);
  for (const char* name : {"mode", "selected"}) {
    Resource r = FindResource(lines, name);
    if (!r.found) continue;
    record.settings.insert(record.settings.end(), lines.begin() + (long)r.first, lines.begin() + (long)r.last + 1);
    if (record.settings.back().back() != '\n') record.settings.back() += "\n";
  }
  return record;
}

std::string RecordText(const Record& record) {
  std::string text = kRecordHead;
  text += std::string("! file: ") + (record.fileMade ? "made" : "kept") + "\n";
  text += std::string("! programs: ") + (record.listMade ? "made" : "kept") + "\n";
  if (record.bareEnd) text += "! last line without an ending: " + record.lastLine + "\n";
  if (!record.selectedCommand.empty()) text += "! selected program: " + record.selectedCommand + "\n";
  for (const std::string& show : record.shows) text += "! show: " + show + "\n";
  return text + Join(record.settings);
}

Record ParseRecord(const std::string& text) {
  Record record;
  record.found = true;
  for (const std::string& line : Lines(text)) {
    std::string body = line.substr(0, line.size() - (line.back() == '\n' ? 1 : 0));
    auto value = [&](const std::string& key) {
      return body.rfind("! " + key + ": ", 0) == 0 ? body.substr(key.size() + 4) : std::string("\x01");
    };
    if (body.empty() || body[0] != '!') {
      record.settings.push_back(line);
    } else if (value("file") != "\x01") {
      record.fileMade = value("file") == "made";
    } else if (value("programs") != "\x01") {
      record.listMade = value("programs") == "made";
    } else if (value("last line without an ending") != "\x01") {
      record.bareEnd = true;
      record.lastLine = value("last line without an ending");
    } else if (value("selected program") != "\x01") {
      record.selectedCommand = value("selected program");
    } else if (value("show") != "\x01") {
      record.shows.push_back(value("show"));
    }
  }
  return record;
}

// --- the edits of the .xscreensaver text; every line but the ones named is kept byte for byte ---

struct ConfigEdit {
  bool ok = false;
  std::string text;
  std::string problem;   // when not ok
  int index = -1;        // the show's place in the programs list
  bool changed = false;  // the list gained or lost the show's line
  bool remove = false;   // nothing is left of a file the first install made
};

// The line an install writes for the show, whatever name it gave.
bool WrittenLine(const std::string& line, const std::string& command) {
  std::string body = Body(line), tail = "\"  " + command + " --root\t\t\t\t    \\n\\";
  return body.rfind("  \"", 0) == 0 && body.size() > tail.size() + 3 &&
         body.compare(body.size() - tail.size(), tail.size(), tail) == 0;
}

// Adds entryLine (one whole line of the programs list, without its ending: it gets the file's) at the end of the
// list and selects it as the one display mode. A list that names command already stays as it is, selected; a
// line of ours there is written again when its name changed.
ConfigEdit AddProgram(const std::string& config, const std::string& entryLine, const std::string& command) {
  ConfigEdit edit;
  std::vector<std::string> lines = Lines(config);
  Resource r = FindResource(lines, "programs");
  if (!r.found) {
    EndLastLine(lines);
    std::string ending = EndingNear(lines, lines.size());
    lines.push_back("programs:\t\t\t\t\t\t\t\t      \\" + ending);
    lines.push_back(entryLine + ending);
    lines.push_back(ending);
    edit.index = 0;
    edit.changed = true;
  } else {
    std::vector<Program> programs = Programs(lines, r);
    edit.index = IndexOf(programs, command);
    if (edit.index >= 0) {
      const Program& p = programs[(size_t)edit.index];
      std::string& line = lines[p.firstLine];
      if (p.firstLine == p.lastLine && WrittenLine(line, command) && Body(line) != entryLine)
        line = entryLine + line.substr(Body(line).size());
    } else {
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
      if (after + 1 == lines.size()) EndLastLine(lines);
      lines.insert(lines.begin() + (long)after + 1, entryLine + EndingNear(lines, after));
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

// What an uninstall knows of the show's install.
struct Installed {
  bool haveBefore = false;
  std::string before;  // the file as it was before the show came in
  Record record;       // not found after an install by an older tool
};

// The mode and selection back as in old's lines, the selection then following its program to its place at (-1:
// the number as it was).
void PutBack(std::vector<std::string>& lines, const std::vector<std::string>& old, int at) {
  RestoreSetting(lines, old, "mode");
  RestoreSetting(lines, old, "selected");
  if (at >= 0 && Selected(lines) != at) SetValue(lines, "selected", std::to_string(at));
}

// The choice that comes back when the show that goes was the one display mode: the one before its install
// while that program is still listed; else the mode as it was before any show of ours.
void ChooseAgain(std::vector<std::string>& lines, const std::string& command, const Installed& what, bool last) {
  std::vector<Program> programs = ProgramsOf(lines);
  if (!last && what.haveBefore) {
    std::vector<std::string> before = Lines(what.before);
    std::string previous = SelectedCommand(before);
    int at = previous == command ? -1 : IndexOf(programs, previous);
    if (ValueOf(before, "mode") != "one" || at >= 0) return PutBack(lines, before, at);
  }
  if (what.record.found)
    PutBack(lines, what.record.settings, IndexOf(programs, what.record.selectedCommand));
  else
    PutBack(lines, Lines(what.before), -1);
}

// Takes out the line of ours that runs command (a line the user had before the install stays). When it was the
// selected mode, the choice comes back (ChooseAgain); a selection after it moves up with its program. last: no
// other show of ours is installed, and what the first install added goes.
ConfigEdit RemoveProgram(const std::string& config, const std::string& command, const Installed& what, bool last) {
  ConfigEdit edit;
  std::vector<std::string> lines = Lines(config);
  edit.text = config;
  edit.ok = true;
  Resource r = FindResource(lines, "programs");
  if (!r.found) return edit;
  std::vector<Program> programs = Programs(lines, r);
  edit.index = IndexOf(programs, command);
  if (edit.index < 0) return edit;
  int chosen = Selected(lines);
  bool wasChosen = ValueOf(lines, "mode") == "one" && chosen == edit.index;
  // The user's own line: listed before the install, or (after an older install, which kept no record) not
  // in the form an install writes.
  const Program& p = programs[(size_t)edit.index];
  bool usersOwn = what.haveBefore ? IndexOf(ProgramsOf(Lines(what.before)), command) >= 0
                                  : !what.record.found && !WrittenLine(lines[p.firstLine], command);
  if (!usersOwn) {
    // Only a line of its own goes: one that no other program shares.
    size_t k = (size_t)edit.index;
    // The list's last line goes only when it goes on (at the file's end): else the line before it would go on
    // into the next.
    bool alone = p.firstLine == p.lastLine && p.firstLine != r.first &&
                 (p.firstLine != r.last || GoesOn(lines[r.last])) &&
                 (k == 0 || programs[k - 1].lastLine != p.firstLine) &&
                 (k + 1 == programs.size() || programs[k + 1].firstLine != p.firstLine);
    if (!alone) {
      edit.ok = false;
      edit.problem = "its programs list runs the show on a line shared with other programs; take it out there yourself";
      return edit;
    }
    lines.erase(lines.begin() + (long)p.firstLine);
    edit.changed = true;
    if (!wasChosen && chosen > edit.index) SetValue(lines, "selected", std::to_string(chosen - 1));
  }
  if (wasChosen) ChooseAgain(lines, command, what, last);
  if (last) {
    // A list that the first install began goes with its show when nothing else is in it.
    bool listMade = what.record.found ? what.record.listMade
                                      : !what.haveBefore || !FindResource(Lines(what.before), "programs").found;
    r = FindResource(lines, "programs");
    if (listMade && r.found && Programs(lines, r).empty())
      lines.erase(lines.begin() + (long)r.first, lines.begin() + (long)r.last + 1);
    const Record& first = what.record;
    if (first.found && first.bareEnd && !lines.empty() && Body(lines.back()) == first.lastLine)
      lines.back() = first.lastLine;
  }
  edit.text = Join(lines);
  bool fileMade = what.record.found ? what.record.fileMade : !what.haveBefore;
  edit.remove = last && fileMade && edit.text.empty();
  return edit;
}

struct Paths {
  std::string show;      // the show's absolute path
  std::string file;      // its file name: the name of its settings description and .desktop entry
  std::string config;    // ~/.xscreensaver (the file a link of that name points at)
  std::string data;      // the folder for what XScreenSaver's own files cannot hold
  std::string before;    // ~/.xscreensaver as it was before the install: the backup
  std::string record;    // the display mode before the first show of ours (Record)
  std::string desktop;   // the .desktop entry
  std::string settings;  // the settings description in XScreenSaver's folder
  std::string kept;      // the description kept for a settings folder that is not the user's
};

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The file a path names: a link's target. A link to nothing is refused rather than replaced by a file: the
// user keeps that file elsewhere (a folder of their settings that is not there now, say), and a file
// written in its place would be lost once the link's target is back.
std::string FileOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  std::string to = n > 0 ? std::string(target, (size_t)n) : std::string("?");
  Refuse(path + " is a link to " + OneLine(to, 200) + ", which is not there: make that file, or remove the link");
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
  p.config = FileOf(std::string(home) + "/.xscreensaver");
  const char* dataHome = getenv("XDG_DATA_HOME");
  std::string data = dataHome && dataHome[0] == '/' ? dataHome : std::string(home) + "/.local/share";
  p.data = data + "/quillbrook";
  p.before = FileOf(p.data + "/" + p.file + ".xscreensaver-before");
  p.record = FileOf(p.data + "/xscreensaver-mode-before");
  p.desktop = FileOf(data + "/applications/screensavers/quillbrook-" + p.file + ".desktop");
  p.settings = FileOf(settingsDir + "/" + p.file + ".xml");
  p.kept = FileOf(p.data + "/" + p.file + ".xml");
  return p;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadText(const std::string& path) {
  showwriter::Bytes bytes;
  errno = 0;
  if (!showwriter::ReadFile(path, bytes)) Refuse("cannot read " + path + SystemError());
  return std::string(bytes.begin(), bytes.end());
}

std::string FolderOf(const std::string& path) { return path.substr(0, std::max<size_t>(path.rfind('/'), 1)); }

bool Writable(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

// --- the transaction: every change planned, then checked, then made; a failure on the way undoes the rest ---

struct Change {
  std::string path;
  bool remove = false;
  bool link = false;  // a symbolic link, whose target is text (old: the target it had)
  std::string text;   // what it gets
  unsigned mode = 0644;
  bool existed = false;
  std::string old;  // what it had, for the undo
  unsigned oldMode = 0;
};

struct Plan {
  std::vector<Change> changes;       // in their order: the backup first
  std::vector<std::string> folders;  // made before the first change, parents first
  std::vector<std::string> said;     // what is said when it is done
  std::vector<std::string> asRoot;   // the steps that need root, said as sudo lines after asRootWhy
  std::string asRootWhy;
};

// A file gets text; its mode stays when it exists (mode is a new file's). Nothing is planned when the
// text is already there.
void PlanWrite(Plan& plan, const std::string& path, const std::string& text, unsigned mode) {
  Change c;
  c.path = path;
  c.text = text;
  c.mode = mode;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    c.existed = true;
    c.old = ReadText(path);
    c.oldMode = c.mode = info.st_mode & 07777;
    if (c.old == text) return;
  }
  plan.changes.push_back(c);
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n > 0 && n < (ssize_t)sizeof target ? std::string(target, (size_t)n) : std::string();
}

// A link to target in place of the link at path (anything else there is refused; nothing is planned when it
// already points there); remove: the link goes.
void PlanLink(Plan& plan, const std::string& path, const std::string& target, bool remove) {
  Change c;
  c.path = path;
  c.link = true;
  c.remove = remove;
  c.text = target;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) Refuse(path + " is not a link: it is left as it is");
    c.existed = true;
    c.old = LinkTarget(path);
    if (!remove && c.old == target) return;
  } else if (remove) {
    return;
  }
  plan.changes.push_back(c);
}

// A new link in place: made under a new name, then renamed over the old one.
bool MakeLink(const std::string& path, const std::string& target) {
  std::string fresh = path + ".new-" + std::to_string(getpid());
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0) return false;
  if (rename(fresh.c_str(), path.c_str()) == 0) return true;
  int why = errno;
  unlink(fresh.c_str());
  errno = why;
  return false;
}

void PlanRemove(Plan& plan, const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return;
  Change c;
  c.path = path;
  c.remove = true;
  c.existed = true;
  c.old = ReadText(path);
  c.oldMode = info.st_mode & 07777;
  plan.changes.push_back(c);
}

// Every folder on the way to path is a folder or can be made; the ones to make go into the plan.
void CheckFolders(Plan& plan, const std::string& path) {
  std::string folder = FolderOf(path);
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) Refuse("cannot write " + path + ": " + folder + " is not a folder");
    errno = 0;
    if (!Writable(folder)) Refuse("cannot write in the folder " + folder + SystemError());
    return;
  }
  if (errno != ENOENT || folder.size() <= 1) Refuse("cannot make the folder " + folder + SystemError());
  CheckFolders(plan, folder);
  if (std::find(plan.folders.begin(), plan.folders.end(), folder) == plan.folders.end()) plan.folders.push_back(folder);
}

void Check(Plan& plan) {
  for (const Change& c : plan.changes) {
    CheckFolders(plan, c.path);
    struct stat info;
    if (c.link || !c.existed || stat(c.path.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) Refuse(c.path + " is not a regular file: it is left as it is");
    // Root may write anything; a file its owner may not write is still refused, as the user meant it.
    errno = 0;
    if (!c.remove && (access(c.path.c_str(), W_OK) != 0 || !(info.st_mode & S_IWUSR)))
      Refuse(c.path + " is read-only" + SystemError() + ": make it writable (chmod u+w) to let it change");
  }
}

void Undo(const Plan& plan, size_t done, size_t foldersMade) {
  for (size_t i = done; i-- > 0;) {
    const Change& c = plan.changes[i];
    if (c.link && c.existed)
      MakeLink(c.path, c.old);
    else if (c.existed)
      showwriter::WriteFileAtomically(c.path, showwriter::Bytes(c.old.begin(), c.old.end()), c.oldMode);
    else
      unlink(c.path.c_str());
  }
  for (size_t i = foldersMade; i-- > 0;) rmdir(plan.folders[i].c_str());
}

void Commit(const Plan& plan) {
  for (size_t i = 0; i < plan.folders.size(); i++) {
    errno = 0;
    if (mkdir(plan.folders[i].c_str(), 0755) != 0 && errno != EEXIST) {
      std::string why = SystemError();
      Undo(plan, 0, i);
      Refuse("cannot make the folder " + plan.folders[i] + why);
    }
  }
  for (size_t i = 0; i < plan.changes.size(); i++) {
    const Change& c = plan.changes[i];
    errno = 0;
    bool ok = c.remove ? unlink(c.path.c_str()) == 0
              : c.link   ? MakeLink(c.path, c.text)
                         : showwriter::WriteFileAtomically(c.path, showwriter::Bytes(c.text.begin(), c.text.end()), c.mode);
    if (!ok) {
      std::string why = SystemError();
      Undo(plan, i, plan.folders.size());
      Refuse(std::string(c.remove ? "cannot remove " : "cannot write ") + c.path + why + " (nothing was changed)");
    }
  }
}

void Say(const Plan& plan, std::ostream& out) {
  for (const std::string& line : plan.said) out << line << "\n";
  if (plan.asRoot.empty()) return;
  out << plan.asRootWhy << "\n";
  for (const std::string& line : plan.asRoot) out << "  sudo " << line << "\n";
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
  return "  \"" + name + "\"  " + command + " --root\t\t\t\t    \\n\\";
}

std::string SettingsXml(const Paths& p, const std::string& name, const std::string& description) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kWrittenBy) + "\n<screensaver name=\"" +
         XmlEscaped(p.file) + "\" _label=\"" + XmlEscaped(name) +
         "\">\n  <command arg=\"--root\"/>\n  <_description>\n" + XmlEscaped(description) +
         "\n  </_description>\n</screensaver>\n";
}


struct Arguments {
  std::string show, name, description, settingsDir = kDefaultSettingsDir;
  bool help = false;
};

Arguments ReadArguments(const std::vector<std::string>& args, bool install, bool packaged) {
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
    bool takesValue = (!packaged && arg == "--settings-dir") || (install && (arg == "--name" || arg == "--description"));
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
  if (packaged && operands.size() > 1) Refuse("name one show at most: the Linux show the display mode plays");
  if (!packaged && !a.help && operands.size() != 1) Refuse("name one show: the Linux player with a show packed on");
  if (!a.help && !operands.empty()) a.show = operands[0];
  return a;
}

// The show's bytes, refused unless it is a Linux player with a show packed on.
showwriter::Bytes ReadLinuxShow(const std::string& path) {
  showwriter::Bytes file;
  errno = 0;
  if (!showwriter::ReadFile(path, file)) Refuse("cannot read the show " + path + SystemError());
  ExecutableInfo exe = ReadExecutable(file);
  if (exe.kind != ExecutableKind::Elf)
    Refuse(path + " is not a Linux show" +
           (exe.kind == ExecutableKind::Pe ? ": it is a Windows one (pack the show onto the Linux player)" : ""));
  if (!FindShowBlock(file).found) Refuse(path + " carries no show: pack one onto the player first (quillbrook-show pack)");
  return file;
}

// The files of ~/.xscreensaver's display mode: the file, its backup and the record of the mode before.
struct ModeFiles {
  std::string config, before, record;
};

// Plans command as the one display mode of ~/.xscreensaver, named name, with the backup and the record first.
void PlanModeIn(Plan& plan, const ModeFiles& f, const std::string& name, const std::string& command) {
  // Read.
  bool existed = Exists(f.config);
  std::string config = existed ? ReadText(f.config) : "";
  bool haveBefore = Exists(f.before);
  Record record = Exists(f.record) ? ParseRecord(ReadText(f.record)) : Record();

  // Plan: the backup first, then the record, then the file XScreenSaver reads.
  ConfigEdit edit = AddProgram(config, ProgramLine(name, command), command);
  if (!edit.ok) Refuse("cannot add the show to " + f.config + ": " + edit.problem);
  // The file as it was before the show came in; an install again keeps the first one's (or none, when the
  // first made the file).
  bool again = std::find(record.shows.begin(), record.shows.end(), command) != record.shows.end();
  if (existed && !haveBefore && !again) PlanWrite(plan, f.before, config, 0600);
  if (!record.found) record = haveBefore ? RecordOf(ReadText(f.before), true) : RecordOf(config, existed);
  if (!again) record.shows.push_back(command);
  PlanWrite(plan, f.record, RecordText(record), 0600);
  if (!existed || edit.text != config) PlanWrite(plan, f.config, edit.text, 0644);
  if (!existed)
    plan.said.push_back("made " + f.config + " with \"" + name +
                        "\" as the one display mode; every other setting is XScreenSaver's default");
  else
    plan.said.push_back((edit.changed ? "added \"" + name + "\" to " : "\"" + name + "\" was already in ") + f.config +
                        ", now the one display mode" +
                        (haveBefore || !again ? " (the file as it was: " + f.before + ")" : std::string()));
}

// Plans command out of ~/.xscreensaver again, the mode it replaced back; the backup goes last (PlanBackupOut).
void PlanModeOut(Plan& plan, const ModeFiles& f, const std::string& command) {
  // Read.
  bool existed = Exists(f.config);
  std::string config = existed ? ReadText(f.config) : "";
  Installed what;
  what.haveBefore = Exists(f.before);
  if (what.haveBefore) what.before = ReadText(f.before);
  if (Exists(f.record)) what.record = ParseRecord(ReadText(f.record));
  std::vector<std::string> others = what.record.shows;
  others.erase(std::remove(others.begin(), others.end(), command), others.end());
  bool last = others.empty();

  // Plan: the settings first, the backup last.
  // A show that a record does not name was never installed here: its line, if any, is the user's.
  bool ours = !what.record.found || others.size() < what.record.shows.size();
  if (existed && ours) {
    ConfigEdit edit = RemoveProgram(config, command, what, last);
    if (!edit.ok) Refuse("cannot take the show out of " + f.config + ": " + edit.problem);
    if (edit.remove) {
      PlanRemove(plan, f.config);
      plan.said.push_back("removed " + f.config + ", which held only the show");
    } else if (edit.text != config) {
      PlanWrite(plan, f.config, edit.text, 0644);
      plan.said.push_back("took the show out of " + f.config);
    }
  }
  if (what.record.found && !last) {
    Record rest = what.record;
    rest.shows = others;
    PlanWrite(plan, f.record, RecordText(rest), 0600);
  } else {
    PlanRemove(plan, f.record);
  }
}

void PlanBackupOut(Plan& plan, const ModeFiles& f) {
  if (!Exists(f.before)) return;
  PlanRemove(plan, f.before);
  plan.said.push_back("removed " + f.before);
}

void Install(const Arguments& a, const Paths& p, std::ostream& out) {
  showwriter::Bytes file = ReadLinuxShow(p.show);
  if (access(p.show.c_str(), X_OK) != 0) Refuse(p.show + " cannot be run: make it executable (chmod +x)");
  std::string name = OneLine(a.name.empty() ? NameFromFile(p.file) : a.name, 60);
  std::string description = OneLine(a.description.empty() ? DefaultDescription(file) : a.description, 200);
  if (name.empty()) name = p.file;

  Plan plan;
  PlanModeIn(plan, {p.config, p.before, p.record}, name, p.show);

  // mate-screensaver and xfce4-screensaver list an entry in the user's folder but run only programs in
  // their own folders: a show there never plays. An entry that an older install wrote goes.
  if (Exists(p.desktop) && ReadText(p.desktop).find(kDesktopWrittenBy) != std::string::npos) {
    PlanRemove(plan, p.desktop);
    plan.said.push_back("removed " + p.desktop + ", which mate-screensaver listed but could not run");
  }

  std::string xml = SettingsXml(p, name, description);
  bool theirs = Exists(p.settings) && ReadText(p.settings).find(kWrittenBy) == std::string::npos;
  if (theirs) {
    plan.said.push_back("left " + p.settings + " alone: it describes another display mode of that name");
  } else if (Writable(FolderOf(p.settings))) {
    PlanWrite(plan, p.settings, xml, 0644);
    plan.said.push_back("wrote " + p.settings + " (its description in XScreenSaver's settings)");
  } else {
    PlanWrite(plan, p.kept, xml, 0644);
    if (!Exists(p.settings) || ReadText(p.settings) != xml)
      plan.asRoot.push_back("install -m 644 " + p.kept + " " + FolderOf(p.settings) + "/");
    plan.asRootWhy = "XScreenSaver's settings read descriptions only from " + FolderOf(p.settings) +
                     ", which is not yours; to show this one there:";
  }

  Check(plan);
  Commit(plan);
  Say(plan, out);
}

void Uninstall(const Paths& p, std::ostream& out) {
  Plan plan;
  PlanModeOut(plan, {p.config, p.before, p.record}, p.show);
  if (Exists(p.desktop) && ReadText(p.desktop).find(kDesktopWrittenBy) != std::string::npos) {
    PlanRemove(plan, p.desktop);
    plan.said.push_back("removed " + p.desktop);
  }
  if (Exists(p.kept)) {
    PlanRemove(plan, p.kept);
    plan.said.push_back("removed " + p.kept);
  }
  if (Exists(p.settings) && ReadText(p.settings).find(kWrittenBy) != std::string::npos) {
    if (Writable(FolderOf(p.settings))) {
      PlanRemove(plan, p.settings);
      plan.said.push_back("removed " + p.settings);
    } else {
      plan.asRoot.push_back("rm " + p.settings);
      plan.asRootWhy = "the show's description stays in " + FolderOf(p.settings) +
                       ", which is not yours; to take it out of XScreenSaver's settings:";
    }
  }
  PlanBackupOut(plan, {p.config, p.before, p.record});

  Check(plan);
  Commit(plan);
  // The folders of ours, when nothing else is left in them.
  rmdir(p.data.c_str());
  rmdir(FolderOf(p.desktop).c_str());
  Say(plan, out);
}

// --- the packaged display mode: one program of the package, which plays the show the user chose ---

struct PackagedPaths {
  std::string mode;    // the display mode's program, what the programs list runs
  std::string show;    // the chosen show's absolute path; "" for the demo
  std::string config, data, before, record;
  std::string choice;  // the link that names the chosen show, which the mode opens
};

PackagedPaths FindPackagedPaths(const std::string& mode, const std::string& show) {
  PackagedPaths p;
  p.mode = mode;
  if (!show.empty()) {
    if (access(show.c_str(), F_OK) != 0) Refuse("cannot find the show " + show + SystemError());
    p.show = Absolute(show);
  }
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') Refuse("HOME is not set to a folder: it is where ~/.xscreensaver lives");
  p.config = FileOf(std::string(home) + "/.xscreensaver");
  const char* dataHome = getenv("XDG_DATA_HOME");
  p.data = (dataHome && dataHome[0] == '/' ? std::string(dataHome) : std::string(home) + "/.local/share") + "/quillbrook";
  p.before = FileOf(p.data + "/quillbrook.xscreensaver-before");
  p.record = FileOf(p.data + "/xscreensaver-mode-before");
  // As the mode finds it: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  const char* configHome = getenv("XDG_CONFIG_HOME");
  p.choice = (configHome && configHome[0] == '/' ? std::string(configHome) : std::string(home) + "/.config") +
             "/quillbrook/show";
  return p;
}

void PackagedInstall(const Arguments& a, const PackagedPaths& p, std::ostream& out) {
  if (!a.description.empty())
    Refuse("the package's display mode has the package's description; --description is for a show installed from a "
           "source build");
  if (!p.show.empty()) ReadLinuxShow(p.show);
  std::string name = OneLine(a.name, 60);
  if (name.empty()) name = p.show.empty() ? "QuillbrookAnimator" : NameFromFile(p.show.substr(p.show.rfind('/') + 1));
  if (name.empty()) name = "QuillbrookAnimator";

  Plan plan;
  PlanModeIn(plan, {p.config, p.before, p.record}, name, p.mode);
  PlanLink(plan, p.choice, p.show, p.show.empty());
  plan.said.push_back(p.show.empty() ? "the display mode plays the demo show"
                                     : "the display mode plays " + p.show + " (chosen in " + p.choice +
                                           "; move the show and run install again)");
  Check(plan);
  Commit(plan);
  Say(plan, out);
}

void PackagedUninstall(const PackagedPaths& p, std::ostream& out) {
  struct stat info;
  bool chosen = lstat(p.choice.c_str(), &info) == 0;
  if (!p.show.empty() && chosen && Absolute(p.choice) != p.show)
    Refuse(p.show + " is not the chosen show: " + p.choice + " names " + OneLine(LinkTarget(p.choice), 200) +
           " (nothing was changed)");

  Plan plan;
  PlanModeOut(plan, {p.config, p.before, p.record}, p.mode);
  if (chosen) {
    PlanLink(plan, p.choice, "", true);
    plan.said.push_back("removed " + p.choice + ": the display mode plays the demo show");
  }
  PlanBackupOut(plan, {p.config, p.before, p.record});
  Check(plan);
  Commit(plan);
  rmdir(p.data.c_str());
  rmdir(FolderOf(p.choice).c_str());
  Say(plan, out);
}

int Run(const std::vector<std::string>& args, bool install, std::ostream& out, std::ostream& err,
        const std::string& mode) {
  try {
    Arguments a = ReadArguments(args, install, !mode.empty());
    if (a.help) {
      out << (mode.empty() ? kUsage : kPackagedUsage);
      return 0;
    }
    if (!mode.empty()) {
      PackagedPaths p = FindPackagedPaths(mode, a.show);
      if (install)
        PackagedInstall(a, p, out);
      else
        PackagedUninstall(p, out);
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

int InstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& mode) {
  return Run(args, true, out, err, mode);
}

int UninstallShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& mode) {
  return Run(args, false, out, err, mode);
}

std::string PackagedMode() {
  const std::string bin = showwriter::OwnFolder();
  if (bin.size() < 4 || bin.compare(bin.size() - 4, 4, "/bin") != 0) return "";
  std::string mode = bin.substr(0, bin.size() - 4) + "/libexec/xscreensaver/quillbrook";
  return access(mode.c_str(), X_OK) == 0 ? mode : "";
}

}  // namespace showtool
