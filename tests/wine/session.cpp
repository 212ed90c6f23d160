// The screen, prefixes, program runs and X helpers of the end-to-end suite under Wine.
#include "tests/wine/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/paths.h"
#include "tests/support/process.h"


namespace winetest {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The pause between two looks of a poll; every poll also has its own deadline.
void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return (bool)out;
}

// Starts a program with its output appended to logPath (or /dev/null) and returns its id, -1 on failure.
// The child dies with the test program, so a killed suite leaves no screen behind.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& logPath,
            int keepOpenFd = -1, int stdinFd = -1) {
  return testsupport::StartProcess(argv, testsupport::MergedEnvironment(extraEnv), logPath, keepOpenFd, stdinFd);
}

// Ends a child by its id: a polite signal, a deadline, then SIGKILL.
void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  auto deadline = Deadline(5);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    PollPause();
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

testsupport::ProcessResult Run(const std::vector<std::string>& argv, double seconds,
                               const std::vector<std::string>& env = {}) {
  std::vector<std::string> resolved = argv;
  if (!resolved.empty() && resolved[0].find('/') == std::string::npos) resolved[0] = FindProgram(resolved[0]);
  if (resolved.empty() || resolved[0].empty()) return {};
  return testsupport::RunProcess(resolved, env, seconds);
}

// Runs a wine tool to its end with its output in a log file, never in a pipe: the wineserver it
// starts lives on and would hold a pipe open. Its exit code, or -1 when it still runs at the deadline.
int RunWine(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds,
            const std::string& logPath) {
  std::vector<std::string> resolved = argv;
  resolved[0] = FindProgram(resolved[0]);
  if (resolved[0].empty()) return -1;
  pid_t pid = Spawn(resolved, env, logPath);
  if (pid <= 0) return -1;
  auto deadline = Deadline(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    PollPause();
  }
}

std::vector<std::string> DisplayEnvironment() { return {"DISPLAY=" + Session::Get().display()}; }

std::string Lower(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string WindowsBuildDirectory() {
  const char* fromEnv = getenv("QB_WINDOWS_BUILD_DIR");
  if (fromEnv && *fromEnv) return fromEnv;
  return QB_WINDOWS_BUILD_DIR;
}

bool ReadXwd(const std::string& path, Screenshot& out, std::string& error) {
  std::string bytes = ReadWholeFile(path);
  auto field = [&](int index) -> uint32_t {
    const unsigned char* p = (const unsigned char*)bytes.data() + 4 * index;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
  };
  if (bytes.size() < 100) {
    error = "xwd file " + path + " is too short";
    return false;
  }
  uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5), byteOrder = field(7),
           bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13), redMask = field(14),
           greenMask = field(15), blueMask = field(16), colours = field(19);
  // ZPixmap of a TrueColor (4) or DirectColor (5) visual: pixels carry their colour in the masks.
  if (format != 2 || (visualClass != 4 && visualClass != 5) || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
      width == 0 || height == 0 || width > 8192 || height > 8192) {
    error = "xwd file " + path + " is not a 24/32-bit TrueColor screen (format " + std::to_string(format) + ", class " +
            std::to_string(visualClass) + ", " + std::to_string(bitsPerPixel) + " bits)";
    return false;
  }
  uint64_t start = (uint64_t)headerSize + 12ull * colours;
  if (bytesPerLine < width * (bitsPerPixel / 8) || start + (uint64_t)bytesPerLine * height > bytes.size()) {
    error = "xwd file " + path + " is cut short";
    return false;
  }
  auto shiftOf = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
  };
  int redShift = shiftOf(redMask), greenShift = shiftOf(greenMask), blueShift = shiftOf(blueMask);
  int bytesPerPixel = (int)bitsPerPixel / 8;
  out.width = (int)width;
  out.height = (int)height;
  out.path = path;
  out.pixels.assign((size_t)width * height, 0);
  for (uint32_t y = 0; y < height; y++) {
    const unsigned char* row = (const unsigned char*)bytes.data() + start + (uint64_t)y * bytesPerLine;
    for (uint32_t x = 0; x < width; x++) {
      const unsigned char* p = row + x * bytesPerPixel;
      uint32_t v = 0;
      for (int i = 0; i < bytesPerPixel; i++) {
        int at = byteOrder == 0 ? bytesPerPixel - 1 - i : i;  // 0: least significant byte first
        v = v << 8 | p[at];
      }
      uint32_t r = (v & redMask) >> redShift, g = (v & greenMask) >> greenShift, b = (v & blueMask) >> blueShift;
      out.pixels[(size_t)y * width + x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

Session& Session::Get() {
  static Session session;
  return session;
}

const std::string& Session::Ready() {
  if (!attempted_) {
    attempted_ = true;
    auto started = Clock::now();
    error_ = SetUp();
    setupSeconds_ = std::chrono::duration<double>(Clock::now() - started).count();
  }
  return error_;
}

std::string Session::SetUp() {
  for (const char* tool : {"wine", "wineserver", "Xvfb", "xdotool", "xwd", "xwininfo", "cp"})
    if (FindProgram(tool).empty())
      return std::string("'") + tool + "' is not on PATH: run scripts/wine-setup.sh (it names the packages)";

  artifacts_ = std::string(QB_BINARY_DIR) + "/wine-e2e";
  Run({"rm", "-rf", artifacts_}, 60);
  mkdir(artifacts_.c_str(), 0755);
  work_ = testsupport::ScratchDirectory("wine");
  if (work_.empty()) return "cannot make a scratch directory";

  // The browser that Wine's shell hands web addresses to: a recorder, first on PATH.
  binDirectory_ = work_ + "/bin";
  browserLog_ = work_ + "/browser.log";
  mkdir(binDirectory_.c_str(), 0755);
  std::string recorder =
      "#!/bin/sh\n# Records each call: the argument count, then each argument on a line.\n"
      "{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } >> '" +
      browserLog_ + "'\n";
  if (!WriteWholeFile(binDirectory_ + "/xdg-open", recorder) || chmod((binDirectory_ + "/xdg-open").c_str(), 0755) != 0)
    return "cannot write the browser stand-in";

  std::string screen = StartScreen();
  if (!screen.empty()) return screen;
  return MakePrefixes();
}

std::string Session::StartScreen() {
  // Display numbers to try, "FIRST-LAST" (QB_WINE_DISPLAYS overrides the build setting).
  const char* range = getenv("QB_WINE_DISPLAYS");
  std::string text = range && *range ? range : QB_WINE_DISPLAYS;
  int first = atoi(text.c_str()), last = first;
  if (text.find('-') != std::string::npos) last = atoi(text.c_str() + text.find('-') + 1);
  std::string xvfb = FindProgram("Xvfb");
  for (int n = first; n <= last; n++) {
    int ready[2];
    if (pipe(ready) != 0) return "pipe failed";
    // -displayfd: Xvfb writes its display number there once it accepts clients.
    pid_t pid = Spawn({xvfb, ":" + std::to_string(n), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
                       "-displayfd", std::to_string(ready[1])},
                      {}, artifacts_ + "/xvfb.log", ready[1]);
    close(ready[1]);
    std::string answer;
    auto deadline = Deadline(15);
    while (Clock::now() < deadline) {
      pollfd fd = {ready[0], POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[32];
      ssize_t got = read(ready[0], buffer, sizeof buffer);
      if (got <= 0) break;  // the server ended: this number is taken
      answer.append(buffer, (size_t)got);
      if (answer.find('\n') != std::string::npos) break;
    }
    close(ready[0]);
    if (answer.find('\n') != std::string::npos) {
      xvfb_ = pid;
      display_ = ":" + std::to_string(n);
      return "";
    }
    EndChild(pid);
  }
  return "no Xvfb could start on displays " + text + " (see " + artifacts_ + "/xvfb.log)";
}

std::vector<std::string> Session::WineEnvironment(const RunOptions& options) const {
  std::string overrides = "mscoree,mshtml=";
  if (!options.extraDllOverrides.empty()) overrides += ";" + options.extraDllOverrides;
  const char* path = getenv("PATH");
  // QB_WINE_DEBUG adds channels to every run, for looking into a failure: e.g. "+event,+cursor".
  const char* more = getenv("QB_WINE_DEBUG");
  std::string channels = options.debugChannels + (more && *more ? std::string(",") + more : "");
  return {"WINEPREFIX=" + Prefix(options.desktop),
          "WINEDEBUG=" + channels,
          "WINEDLLOVERRIDES=" + overrides,
          "DISPLAY=" + display_,
          "PATH=" + binDirectory_ + ":" + (path ? path : "/usr/bin:/bin"),
          "WAYLAND_DISPLAY",
          "LC_ALL=C.UTF-8"};
}

std::string Session::MakePrefixes() {
  prefix_ = work_ + "/prefix";
  noDesktopPrefix_ = work_ + "/prefix-no-desktop";
  std::vector<std::string> env = WineEnvironment({});
  std::string log = artifacts_ + "/set-up.log";
  const char* ready = getenv("QB_WINE_PREFIX_TEMPLATE");
  if (ready && *ready) {
    // A ready prefix made by this same set-up elsewhere: copying it is faster than wineboot.
    if (!Run({"cp", "-a", ready, prefix_}, 120).exited) return std::string("cannot copy the prefix ") + ready;
  } else {
    int code = RunWine({"wineboot", "-i"}, env, 180, log);
    if (code != 0) return "wineboot -i failed (exit code " + std::to_string(code) + "; see " + log + ")";
  }
  // A 640x480 virtual desktop (the 8-bit display mode works only there), the GDI renderer
  // (exact colours in screenshots), and no crash dialog (a crash ends the program instead).
  const std::vector<std::vector<std::string>> settings = {
      {"HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", "Default"},
      {"HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d", "640x480"},
      {"HKCU\\Software\\Wine\\Direct3D", "/v", "renderer", "/d", "gdi"},
      {"HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0"},
  };
  for (const auto& setting : settings) {
    std::vector<std::string> argv = {"wine", "reg", "add"};
    argv.insert(argv.end(), setting.begin(), setting.end());
    argv.push_back("/f");
    if (RunWine(argv, env, 60, log) != 0) return "wine reg add " + setting[0] + " failed (see " + log + ")";
  }
  // The desktop setting takes effect with a new wineserver, which also saves the registry.
  RunWine({"wineserver", "-k"}, env, 30, log);
  RunWine({"wineserver", "-w"}, env, 30, log);

  if (!Run({"cp", "-a", prefix_, noDesktopPrefix_}, 120).exited) return "cannot copy the prefix";
  std::string userReg = ReadWholeFile(noDesktopPrefix_ + "/user.reg");
  size_t at = userReg.find("\n\"Desktop\"=\"Default\"\n");
  if (at == std::string::npos) return "the prefix's user.reg holds no virtual desktop setting";
  userReg.erase(at, strlen("\n\"Desktop\"=\"Default\""));
  if (!WriteWholeFile(noDesktopPrefix_ + "/user.reg", userReg)) return "cannot write user.reg";

  // A server that outlives each run (and the test program by ten seconds at most), so that a
  // run starts in a fraction of a second; the desktop comes up with a first short run.
  if (RunWine({"wineserver", "-p10"}, env, 30, log) != 0) return "wineserver -p10 failed (see " + log + ")";
  wineserverStarted_[0] = true;
  // The virtual desktop ends with the last program in the prefix, and a new one puts the pointer
  // back in the middle of the screen: a program that waits for input that never comes keeps it
  // up for the whole suite (and takes the desktop's traces into its own log).
  int keeperInput[2];
  if (pipe2(keeperInput, O_CLOEXEC) != 0) return "pipe failed";
  keeper_ = Spawn({FindProgram("wine"), "cmd.exe"}, env, artifacts_ + "/desktop-keeper.log", -1, keeperInput[0]);
  close(keeperInput[0]);
  keeperInput_ = keeperInput[1];
  if (keeper_ <= 0) return "cannot start the desktop's keeper";
  std::string id;
  if (!WaitForWindow("^Default - Wine desktop$", 60, &id))
    return "no virtual desktop came up (see " + artifacts_ + "/desktop-keeper.log)";
  return "";
}

void Session::StopKeeper() {
  if (keeperInput_ >= 0) close(keeperInput_);  // cmd.exe ends at the end of its input
  keeperInput_ = -1;
  auto deadline = Deadline(5);
  while (keeper_ > 0 && Clock::now() < deadline) {
    if (waitpid(keeper_, nullptr, WNOHANG) == keeper_)
      keeper_ = -1;
    else
      PollPause();
  }
  if (keeper_ > 0) EndChild(keeper_);
  keeper_ = -1;
}

void Session::StopScreen() {
  if (xvfb_ > 0) EndChild(xvfb_);
  xvfb_ = -1;
}

void Session::Shutdown() {
  if (!attempted_) return;
  StopKeeper();
  for (Desktop desktop : {Desktop::Virtual640x480, Desktop::None}) {
    std::string prefix = Prefix(desktop);
    struct stat info;
    if (prefix.empty() || stat(prefix.c_str(), &info) != 0) continue;
    RunOptions options;
    options.desktop = desktop;
    std::vector<std::string> env = WineEnvironment(options);
    RunWine({"wineserver", "-k"}, env, 30, artifacts_ + "/set-up.log");
    RunWine({"wineserver", "-w"}, env, 30, artifacts_ + "/set-up.log");
  }
  StopScreen();
}

WineProgram::WineProgram(const std::string& name, const std::string& exe, const std::vector<std::string>& arguments,
                         const RunOptions& options)
    : name_(name), exe_(exe), arguments_(arguments), options_(options) {
  std::string file;
  for (char c : name) file += isalnum((unsigned char)c) ? c : '-';
  logPath_ = Session::Get().artifacts() + "/" + file + ".log";
}

WineProgram::~WineProgram() { Kill(); }

bool WineProgram::Start() {
  unlink(logPath_.c_str());
  std::vector<std::string> argv = {FindProgram("wine"), exe_};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  pid_ = Spawn(argv, Session::Get().WineEnvironment(options_), logPath_);
  return pid_ > 0;
}

bool WineProgram::running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

bool WineProgram::WaitForExit(double seconds) {
  auto deadline = Deadline(seconds);
  while (running()) {
    if (Clock::now() >= deadline) return false;
    PollPause();
  }
  return ended_;
}

bool WineProgram::KeepsRunning(double seconds) { return !WaitForExit(seconds); }

std::string WineProgram::Log() const { return ReadWholeFile(logPath_); }

bool WineProgram::WaitForLog(const std::string& text, double seconds) const {
  auto deadline = Deadline(seconds);
  for (;;) {
    if (Log().find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    PollPause();
  }
}

bool WineProgram::WaitForFocus(size_t after, double seconds) const {
  auto deadline = Deadline(seconds);
  for (;;) {
    std::string log = Log();
    if (after < log.size() && log.find("NtUserSetFocus 0x", after) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    PollPause();
  }
}

std::string WineProgram::State() {
  if (pid_ <= 0) return "not started";
  if (running()) return "still running";
  return "exit code " + std::to_string(exitCode_);
}

void WineProgram::Kill() {
  if (pid_ <= 0 || !running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  ended_ = true;
}

std::vector<std::string> FindWindows(const std::string& nameRegex) {
  testsupport::ProcessResult r =
      Run({"xdotool", "search", "--onlyvisible", "--name", nameRegex}, 10, DisplayEnvironment());
  std::vector<std::string> ids;
  std::stringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) ids.push_back(line);
  return ids;
}

std::string WineProgram::windowClass() const { return Lower(exe_.substr(exe_.rfind('/') + 1)); }

std::vector<std::string> FindProgramWindows(const WineProgram& program) {
  std::string regex = "^";
  for (char c : program.windowClass()) {
    if (!isalnum((unsigned char)c)) regex += '\\';
    regex += c;
  }
  testsupport::ProcessResult r =
      Run({"xdotool", "search", "--onlyvisible", "--class", regex + "$"}, 10, DisplayEnvironment());
  std::vector<std::string> ids;
  std::stringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) ids.push_back(line);
  return ids;
}

bool WaitForWindow(const std::string& nameRegex, double seconds, std::string* id) {
  auto deadline = Deadline(seconds);
  for (;;) {
    std::vector<std::string> ids = FindWindows(nameRegex);
    if (!ids.empty()) {
      if (id) *id = ids[0];
      return true;
    }
    if (Clock::now() >= deadline) return false;
    PollPause();
  }
}

bool WaitForNoWindow(const std::string& nameRegex, double seconds) {
  auto deadline = Deadline(seconds);
  for (;;) {
    if (FindWindows(nameRegex).empty()) return true;
    if (Clock::now() >= deadline) return false;
    PollPause();
  }
}

bool Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::ProcessResult r = Run(argv, 10, DisplayEnvironment());
  return r.exited && r.exitCode == 0;
}

std::string PointerLocation() {
  testsupport::ProcessResult r = Run({"xdotool", "getmouselocation"}, 10, DisplayEnvironment());
  return r.out.substr(0, r.out.find('\n'));
}

bool WindowGeometry(const std::string& id, int& x, int& y, int& width, int& height) {
  testsupport::ProcessResult r = Run({"xwininfo", "-id", id}, 10, DisplayEnvironment());
  if (!r.exited || r.exitCode != 0) return false;
  auto value = [&](const std::string& label) {
    size_t at = r.out.find(label);
    return at == std::string::npos ? -1 : atoi(r.out.c_str() + at + label.size());
  };
  x = value("Absolute upper-left X:");
  y = value("Absolute upper-left Y:");
  width = value("Width:");
  height = value("Height:");
  return width > 0 && height > 0;
}

bool TakeScreenshot(const std::string& label, Screenshot& out, std::string& error) {
  std::string file;
  for (char c : label) file += isalnum((unsigned char)c) ? c : '-';
  std::string path = Session::Get().artifacts() + "/" + file + ".xwd";
  testsupport::ProcessResult r =
      Run({"xwd", "-root", "-silent", "-display", Session::Get().display(), "-out", path}, 10);
  if (!r.exited || r.exitCode != 0) {
    error = "xwd failed: " + r.err;
    return false;
  }
  return ReadXwd(path, out, error);
}

bool ProcessWithCommandLineRuns(const std::string& text) {
  std::string wanted = Lower(text);
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    std::string line = ReadWholeFile(std::string("/proc/") + entry->d_name + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (Lower(line).find(wanted) != std::string::npos) found = true;
  }
  closedir(proc);
  return found;
}

bool ReadImports(const std::string& exe, ImportTable& out, std::string& error) {
  std::string objdump = FindProgram("i686-w64-mingw32-objdump");
  if (objdump.empty()) {
    error = "i686-w64-mingw32-objdump is not on PATH (package binutils-mingw-w64-i686)";
    return false;
  }
  testsupport::ProcessResult r = testsupport::RunProcess({objdump, "-p", exe}, {}, 30);
  if (!r.exited || r.exitCode != 0) {
    error = "objdump -p " + exe + " failed: " + r.err;
    return false;
  }
  std::stringstream lines(r.out);
  std::string line, dll;
  while (std::getline(lines, line)) {
    size_t at;
    if ((at = line.find("file format ")) != std::string::npos) out.fileFormat = line.substr(at + 12);
    if (line.rfind("Subsystem", 0) == 0 && (at = line.find('(')) != std::string::npos) out.subsystem = line.substr(at);
    if ((at = line.find("DLL Name: ")) != std::string::npos) {
      dll = Lower(line.substr(at + 10));
      out.dlls.insert(dll);
      continue;
    }
    if (line.empty() || line.find_first_not_of(" \t") == std::string::npos) {
      dll.clear();
      continue;
    }
    // A member line: "\t82a4\t    5  DirectDrawCreate".
    std::stringstream words(line);
    std::string vma, hint, member;
    if (!dll.empty() && (words >> vma >> hint >> member) && isxdigit((unsigned char)vma[0]) &&
        isdigit((unsigned char)hint[0]))
      out.functions.insert(dll + "!" + member);
  }
  if (out.dlls.empty()) {
    error = "objdump -p " + exe + " lists no imports";
    return false;
  }
  return true;
}

}  // namespace winetest
