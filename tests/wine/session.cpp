// The screen, prefixes, program runs and X helpers of the end-to-end suite under Wine.
#include "tests/wine/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/paths.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/x_input.h"
#include "tests/wine/traces.h"

namespace winetest {
namespace {

using Clock = std::chrono::steady_clock;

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
  testsupport::ChildProcess tool;
  // Appended: the set-up's steps share one log.
  if (!tool.Start(resolved, testsupport::MergedEnvironment(env), logPath, -1, -1, true)) return -1;
  if (!tool.WaitForExit(seconds)) return -1;
  return tool.ExitCode();
}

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
  // Wine's own files (menus, file types, its server's directory) go here, not under HOME or /tmp.
  for (const char* folder : {"/home", "/home/config", "/home/data", "/home/cache", "/tmp"})
    if (mkdir((work_ + folder).c_str(), 0700) != 0) return "cannot make " + work_ + folder;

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

  std::string screen = screen_.Start(640, 480, 24, artifacts_ + "/xvfb.log");
  if (!screen.empty()) return screen;
  return MakePrefixes();
}

std::vector<std::string> Session::WineEnvironment(const RunOptions& options) const {
  std::string overrides = "mscoree,mshtml=";
  if (!options.extraDllOverrides.empty()) overrides += ";" + options.extraDllOverrides;
  const char* path = getenv("PATH");
  // QB_WINE_DEBUG adds channels to every run, for looking into a failure: e.g. "+event,+cursor".
  const char* more = getenv("QB_WINE_DEBUG");
  std::string channels = options.debugChannels + (more && *more ? std::string(",") + more : "");
  return {"WINEPREFIX=" + (options.prefix.empty() ? Prefix(options.desktop) : options.prefix),
          "WINEDEBUG=" + channels,
          "WINEDLLOVERRIDES=" + overrides,
          "DISPLAY=" + screen_.display(),
          "PATH=" + binDirectory_ + ":" + (path ? path : "/usr/bin:/bin"),
          "HOME=" + work_ + "/home",
          "XDG_CONFIG_HOME=" + work_ + "/home/config",
          "XDG_DATA_HOME=" + work_ + "/home/data",
          "XDG_CACHE_HOME=" + work_ + "/home/cache",
          "TMPDIR=" + work_ + "/tmp",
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
  keeper_.Start({FindProgram("wine"), "cmd.exe"}, testsupport::MergedEnvironment(env),
                artifacts_ + "/desktop-keeper.log", -1, keeperInput[0]);
  close(keeperInput[0]);
  keeperInput_ = keeperInput[1];
  if (!keeper_.Started()) return "cannot start the desktop's keeper";
  if (!testsupport::WaitForWindow(screen_, "^Default - Wine desktop$", 60))
    return "no virtual desktop came up (see " + artifacts_ + "/desktop-keeper.log)";
  return "";
}

void Session::StopKeeper() {
  if (keeperInput_ >= 0) close(keeperInput_);  // cmd.exe ends at the end of its input
  keeperInput_ = -1;
  if (!keeper_.WaitForExit(5)) keeper_.Stop();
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
  screen_.Stop();
}

WineProgram::WineProgram(const std::string& name, const std::string& exe, const std::vector<std::string>& arguments,
                         const RunOptions& options)
    : name_(name), exe_(exe), arguments_(arguments), options_(options) {
  std::string file;
  for (char c : name) file += isalnum((unsigned char)c) ? c : '-';
  logPath_ = Session::Get().artifacts() + "/" + file + ".log";
}

WineProgram::~WineProgram() = default;

bool WineProgram::Start() {
  unlink(logPath_.c_str());
  std::vector<std::string> argv = {FindProgram("wine"), exe_};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  return process_.Start(argv, testsupport::MergedEnvironment(Session::Get().WineEnvironment(options_)), logPath_);
}

std::string WineProgram::Log() const { return ReadWholeFile(logPath_); }

bool WineProgram::WaitForLog(const std::string& text, double seconds) const {
  return testsupport::PollUntil(seconds, [&] { return Log().find(text) != std::string::npos; });
}

bool WineProgram::WaitForFocus(size_t after, double seconds) const {
  return testsupport::PollUntil(seconds, [&] {
    std::string log = Log();
    return after < log.size() && log.find(kFocusTrace, after) != std::string::npos;
  });
}

bool WineProgram::WaitForMessageBox(const std::string& text, double seconds, size_t* at) const {
  const std::string marker = std::string(kMessageBoxTrace) + " L\"" + text + "\"";
  if (!WaitForLog(marker, seconds)) return false;
  if (at) *at = Log().find(marker);
  return true;
}

std::string WineProgram::State() {
  if (!process_.Started()) return "not started";
  if (running()) return "still running";
  return "exit code " + std::to_string(exitCode());
}

std::string WineProgram::windowClass() const { return Lower(exe_.substr(exe_.rfind('/') + 1)); }

std::vector<std::string> FindProgramWindows(const WineProgram& program) {
  std::string regex = "^";
  for (char c : program.windowClass()) {
    if (!isalnum((unsigned char)c)) regex += '\\';
    regex += c;
  }
  return testsupport::FindWindowsOfClass(Screen(), regex + "$");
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
