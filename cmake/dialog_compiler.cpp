// Compiles the player's resource script (app/about.rc.in, configured) into a .res file, byte for
// byte as the MinGW-w64 windres does, so that the Linux player builds without MinGW-w64. It reads
// the script's own form only: LANGUAGE, DIALOG with STYLE, CAPTION and FONT, and push buttons and
// static texts; anything else stops the build with the line it could not read.
//   qb_dialog_compiler SCRIPT.rc OUTPUT.res INCLUDE-DIRECTORY
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/types.h"

namespace {

// Published values of the names the script uses that windows.h would give.
const std::map<std::string, long> kWindowsNames = {
    {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_SETFONT", DS_SETFONT},
    {"WS_POPUP", WS_POPUP},           {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},       {"WS_CAPTION", WS_CAPTION},
    {"WS_SYSMENU", WS_SYSMENU},       {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},       {"IDOK", IDOK},
    {"LANG_ENGLISH", 0x09},           {"SUBLANG_ENGLISH_UK", 0x02},
};

// A control statement: its window class (an ordinal of the predefined classes) and implied style.
struct ControlKind {
  uint16_t classOrdinal;
  uint32_t style;
};
const uint16_t kButton = 0x0080, kStatic = 0x0082;
const uint32_t kSsLeft = 0x0, kSsRight = 0x2;
const std::map<std::string, ControlKind> kControls = {
    {"DEFPUSHBUTTON", {kButton, BS_DEFPUSHBUTTON | WS_TABSTOP}},
    {"PUSHBUTTON", {kButton, BS_PUSHBUTTON | WS_TABSTOP}},
    {"LTEXT", {kStatic, kSsLeft | WS_GROUP}},
    {"CTEXT", {kStatic, SS_CENTER | WS_GROUP}},
    {"RTEXT", {kStatic, kSsRight | WS_GROUP}},
};

struct Failure {
  std::string message;
};

class Bytes {
 public:
  void Word(uint32_t v) {
    data.push_back((uint8_t)v);
    data.push_back((uint8_t)(v >> 8));
  }
  void Dword(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  void Text(const std::string& text) {
    for (unsigned char c : text) Word(c);
    Word(0);
  }
  void Align() {
    while (data.size() % 4) data.push_back(0);
  }
  std::vector<uint8_t> data;
};

// Reads one line of the script: words, numbers, quoted texts and punctuation.
class Line {
 public:
  Line(const std::string& text, const std::map<std::string, long>& names) : text_(text), names_(names) {}
  bool AtEnd() {
    SkipSpace();
    return at_ >= text_.size();
  }
  std::string Word() {
    SkipSpace();
    size_t from = at_;
    while (at_ < text_.size() && (isalnum((unsigned char)text_[at_]) || text_[at_] == '_')) at_++;
    if (from == at_) throw Failure{"a name was expected"};
    return text_.substr(from, at_ - from);
  }
  // A number, a name, or names and numbers joined by '|'.
  long Value() {
    long value = 0;
    do {
      SkipSpace();
      bool negative = at_ < text_.size() && text_[at_] == '-';
      if (negative) at_++;
      long part;
      if (at_ < text_.size() && isdigit((unsigned char)text_[at_])) {
        size_t used = 0;
        part = std::stol(text_.substr(at_), &used, 0);
        at_ += used;
      } else {
        std::string name = Word();
        auto found = names_.find(name);
        if (found == names_.end()) throw Failure{"unknown name " + name};
        part = found->second;
      }
      value |= negative ? -part : part;
    } while (Take('|'));
    return value;
  }
  std::string Quoted() {
    SkipSpace();
    if (!Take('"')) throw Failure{"a quoted text was expected"};
    std::string out;
    while (true) {
      if (at_ >= text_.size()) throw Failure{"the text is not closed"};
      char c = text_[at_++];
      if (c == '"') {
        if (!Take('"')) return out;
        out += '"';  // "" stands for one quote
      } else if (c == '\\' && at_ < text_.size()) {
        char e = text_[at_++];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else if ((unsigned char)c >= 0x80) {
        throw Failure{"only ASCII texts are understood"};
      } else {
        out += c;
      }
    }
  }
  void Expect(char c) {
    if (!Take(c)) throw Failure{std::string("'") + c + "' was expected"};
  }

 private:
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      at_++;
      return true;
    }
    return false;
  }
  void SkipSpace() {
    while (at_ < text_.size() && isspace((unsigned char)text_[at_])) at_++;
  }
  std::string text_;
  const std::map<std::string, long>& names_;
  size_t at_ = 0;
};

// "#define NAME number" lines of an included header.
void ReadDefines(const std::string& path, std::map<std::string, long>& names) {
  std::ifstream in(path);
  if (!in) throw Failure{"cannot read " + path};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string directive, name;
    long value;
    if (words >> directive >> name >> value && directive == "#define") names[name] = value;
  }
}

// One resource entry of the .res file: its header, then its data on a 4-byte boundary.
void AddResource(Bytes& out, uint16_t type, uint16_t name, uint16_t flags, uint16_t language,
                 const std::vector<uint8_t>& data) {
  out.Dword((uint32_t)data.size());
  out.Dword(0x20);  // the header's size
  out.Word(0xFFFF), out.Word(type);
  out.Word(0xFFFF), out.Word(name);
  out.Dword(0);  // data version
  out.Word(flags);
  out.Word(language);
  out.Dword(0);  // version
  out.Dword(0);  // characteristics
  out.data.insert(out.data.end(), data.begin(), data.end());
  out.Align();
}

std::vector<uint8_t> Compile(const std::string& script, const std::string& includeDirectory) {
  std::map<std::string, long> names = kWindowsNames;
  Bytes res;
  AddResource(res, 0, 0, 0, 0, {});  // the empty entry that opens every .res file
  std::ifstream in(script);
  if (!in) throw Failure{"cannot read " + script};
  std::string text;
  int number = 0;
  uint16_t language = 0;
  auto next = [&]() -> bool {
    while (std::getline(in, text)) {
      number++;
      size_t comment = text.find("//");
      if (comment != std::string::npos && text.find('"') > comment) text.erase(comment);
      if (text.find_first_not_of(" \t\r") != std::string::npos) return true;
    }
    return false;
  };
  try {
    while (next()) {
      Line line(text, names);
      if (text.rfind("#include", 0) == 0) {
        size_t open = text.find('"');
        if (open != std::string::npos)
          ReadDefines(includeDirectory + "/" + text.substr(open + 1, text.find('"', open + 1) - open - 1), names);
        continue;  // <windows.h>: its names are known here
      }
      std::string first = line.Word();
      if (first == "LANGUAGE") {
        long primary = line.Value();
        line.Expect(',');
        language = (uint16_t)(line.Value() << 10 | primary);
        continue;
      }
      long id = names.count(first) ? names[first] : -1;
      if (id < 0 || line.Word() != "DIALOG") throw Failure{"only DIALOG resources are understood"};
      long box[4];
      for (int i = 0; i < 4; i++) {
        if (i) line.Expect(',');
        box[i] = line.Value();
      }
      uint32_t style = 0;
      std::string caption, face;
      long pointSize = 0;
      while (next()) {
        Line option(text, names);
        std::string word = option.Word();
        if (word == "BEGIN") break;
        if (word == "STYLE") {
          style = (uint32_t)option.Value();
        } else if (word == "CAPTION") {
          caption = option.Quoted();
        } else if (word == "FONT") {
          pointSize = option.Value();
          option.Expect(',');
          face = option.Quoted();
        } else {
          throw Failure{"unknown dialog option " + word};
        }
      }
      Bytes items;
      int count = 0;
      while (next()) {
        Line control(text, names);
        std::string word = control.Word();
        if (word == "END") break;
        auto kind = kControls.find(word);
        if (kind == kControls.end()) throw Failure{"unknown control " + word};
        std::string title = control.Quoted();
        long values[5];
        for (long& v : values) {
          control.Expect(',');
          v = control.Value();
        }
        items.Align();
        items.Dword(WS_CHILD | WS_VISIBLE | kind->second.style);
        items.Dword(0);  // extended style
        for (int i = 1; i < 5; i++) items.Word((uint32_t)values[i]);
        items.Word((uint32_t)values[0]);  // the identifier
        items.Word(0xFFFF), items.Word(kind->second.classOrdinal);
        items.Text(title);
        items.Word(0);  // no creation data
        count++;
      }
      Bytes dialog;
      dialog.Dword(style);
      dialog.Dword(0);  // extended style
      dialog.Word(count);
      for (long v : box) dialog.Word((uint32_t)v);
      dialog.Word(0);  // no menu
      dialog.Word(0);  // the predefined dialog class
      dialog.Text(caption);
      if (style & DS_SETFONT) {
        dialog.Word((uint32_t)pointSize);
        dialog.Text(face);
      }
      dialog.Align();
      dialog.data.insert(dialog.data.end(), items.data.begin(), items.data.end());
      const uint16_t kDialogType = 5, kMoveablePureDiscardable = 0x1030;
      AddResource(res, kDialogType, (uint16_t)id, kMoveablePureDiscardable, language, dialog.data);
    }
  } catch (const Failure& failure) {
    throw Failure{script + ":" + std::to_string(number) + ": " + failure.message};
  }
  return res.data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s SCRIPT.rc OUTPUT.res INCLUDE-DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    std::vector<uint8_t> res = Compile(argv[1], argv[3]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write((const char*)res.data(), (std::streamsize)res.size());
    if (!out) throw Failure{std::string("cannot write ") + argv[2]};
  } catch (const Failure& failure) {
    fprintf(stderr, "%s\n", failure.message.c_str());
    return 1;
  }
  return 0;
}
