// The Windows player under Wine on a virtual X screen: the screen, the prefixes, the program runs,
// input through xdotool and screenshots through xwd.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_screenshot.h"
#include "tests/support/x_server.h"

namespace winetest {

using testsupport::Screenshot;

// Which prefix a program runs in.
enum class Desktop { Virtual640x480, None };

struct RunOptions {
  Desktop desktop = Desktop::Virtual640x480;
  // WINEDEBUG: message boxes and windows are traced, so that a case can see which window was made
  // and when one took the keyboard focus.
  std::string debugChannels = "-all,+msgbox,+win";
  std::string extraDllOverrides;  // added to WINEDLLOVERRIDES, e.g. "mpr="
  std::string prefix;             // a prefix of the case's own instead of the session's
};

// The shared set-up of one suite run: a 24-bit 640x480 Xvfb (the tests' X server starter), a fresh
// prefix with a 640x480 virtual desktop (and a copy of it without one), a browser stand-in first on
// PATH, and a HOME, XDG folders and TMPDIR of its own inside the build tree, so that Wine writes
// nothing under the user's home or /tmp. Made on first use; Shutdown ends everything it started.
class Session {
 public:
  static Session& Get();
  // Empty when the set-up worked, else why it did not.
  const std::string& Ready();
  void Shutdown();

  testsupport::XServer& screen() { return screen_; }
  const std::string& artifacts() const { return artifacts_; }  // logs and screenshots, kept after the run
  const std::string& browserLog() const { return browserLog_; }
  std::vector<std::string> WineEnvironment(const RunOptions& options) const;
  std::string Prefix(Desktop desktop) const { return desktop == Desktop::None ? noDesktopPrefix_ : prefix_; }
  double setupSeconds() const { return setupSeconds_; }

 private:
  std::string SetUp();
  std::string MakePrefixes();
  void StopKeeper();

  bool attempted_ = false;
  std::string error_;
  testsupport::XServer screen_;
  testsupport::ChildProcess keeper_;  // a program that keeps the virtual desktop up
  int keeperInput_ = -1;              // the write end of its standard input
  std::string work_;
  std::string artifacts_;
  std::string prefix_;
  std::string noDesktopPrefix_;
  std::string binDirectory_;
  std::string browserLog_;
  bool wineserverStarted_[2] = {false, false};
  double setupSeconds_ = 0;
};

// The absolute path of a program found on PATH, or "" when it is not there.
std::string FindProgram(const std::string& name);

// Where the Windows players are: QB_WINDOWS_BUILD_DIR from the environment, else the build setting.
std::string WindowsBuildDirectory();

// One run of a Windows program under wine; ended by its process id when still running at the end.
class WineProgram {
 public:
  WineProgram(const std::string& name, const std::string& exe, const std::vector<std::string>& arguments,
              const RunOptions& options = {});
  ~WineProgram();
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

  bool Start();
  // Polls until the program has ended; false when it still runs at the deadline.
  bool WaitForExit(double seconds) { return process_.WaitForExit(seconds); }
  // Polls for the deadline and answers true if the program was still running all the time.
  bool KeepsRunning(double seconds) { return process_.KeepsRunning(seconds); }
  bool running() { return process_.Running(); }
  int exitCode() const { return process_.ExitCode(); }
  // Everything the program (and its children) printed on stderr so far: traces of WINEDEBUG.
  std::string Log() const;
  // Polls the log for a text; true once it is there.
  bool WaitForLog(const std::string& text, double seconds) const;
  // Polls the log until a window of the program takes the keyboard focus after the log's first
  // `after` bytes; keys sent before that could reach no window at all.
  bool WaitForFocus(size_t after, double seconds) const;
  // Polls the log until the program shows a message box with this text; *at is where its trace starts.
  bool WaitForMessageBox(const std::string& text, double seconds, size_t* at = nullptr) const;
  const std::string& logPath() const { return logPath_; }
  const std::string& name() const { return name_; }
  const std::string& exe() const { return exe_; }
  // The X class of the program's windows: its file name in lower case.
  std::string windowClass() const;
  // "exit code N" or "still running" or "not started", for failure messages.
  std::string State();

 private:
  std::string name_;
  std::string exe_;
  std::vector<std::string> arguments_;
  RunOptions options_;
  std::string logPath_;
  testsupport::ChildProcess process_;
};

// The session's X screen, for the helpers of tests/support (x_input.h, x_screenshot.h).
inline testsupport::XServer& Screen() { return Session::Get().screen(); }
// Visible windows of a program, nameless ones (message boxes) included: X names their class after
// the program's file, in lower case.
std::vector<std::string> FindProgramWindows(const WineProgram& program);

// True when a process whose command line holds text is running (any user, any prefix).
bool ProcessWithCommandLineRuns(const std::string& text);

// The functions the player imports, as "DLL!Function" with the DLL name in lower case,
// and the DLL names alone; from i686-w64-mingw32-objdump -p.
struct ImportTable {
  std::set<std::string> dlls;
  std::set<std::string> functions;
  std::string fileFormat;  // e.g. "pei-i386"
  std::string subsystem;   // the objdump text, e.g. "(Windows GUI)"
};
bool ReadImports(const std::string& exe, ImportTable& out, std::string& error);

}  // namespace winetest
