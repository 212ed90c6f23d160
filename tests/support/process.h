// Runs programs as child processes for the process-level tests.
//
//   RunProcess({path, "/s"}, {"QB_HOST_SCREEN=headless"}, 20)   // to its end: exit code and output
//   ChildProcess player; player.Start({path, "/s"}, MergedEnvironment({"DISPLAY=" + x.display()}));
//   player.WaitForExit(10); player.ExitCode();                   // in the background, owned by its id
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  bool exited = false;  // false: killed at the deadline or by a signal
  int exitCode = -1;
  std::string out;
  std::string err;
};

// argv[0] is the program's path. extraEnv entries are "NAME=value" (a bare "NAME" removes it).
// inputPath (or /dev/null) is its standard input; addressSpaceBytes, when not 0, is the limit of its
// address space (RLIMIT_AS), set in the child before it becomes the program, so that the program
// itself is the process owned, waited for and killed at the deadline.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                         double timeoutSeconds = 20, const std::string& workingDirectory = "",
                         const std::string& inputPath = "", uint64_t addressSpaceBytes = 0);

// This process's environment with changes: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes);

// Starts a program in the background with exactly env; its output goes to outputPath (appended,
// or truncated first when asked), or nowhere. keepFd stays open in the child; stdinFd (or
// /dev/null) is its input. The child dies with the test program. Gives its id, -1 on failure.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath = "", int keepFd = -1, int stdinFd = -1, bool truncate = false);

// A program in the background, owned by its id: when this goes and the program still runs, it is
// asked to end (SIGTERM, so that a server removes its socket and lock), killed after a deadline,
// and waited for either way.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // As StartProcess (the output file truncated first unless append); stops a program started before.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& outputPath = "", int keepFd = -1, int stdinFd = -1, bool append = false);
  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // False once it has ended; its exit code is known from then on.
  bool Running();
  // Polls until it has ended; false when it still runs at the deadline.
  bool WaitForExit(double seconds);
  // Polls for the whole time; true when it was still running at the end.
  bool KeepsRunning(double seconds) { return !WaitForExit(seconds); }
  // Its exit code; 128 + the signal when a signal ended it; -1 while it runs or was never started.
  int ExitCode() const { return exitCode_; }
  // SIGTERM, then SIGKILL when it has not ended within the time; waits for it.
  void Stop(double seconds = 5);

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
};

}  // namespace testsupport
