// Runs a program as a child process for the process-level tests: its exit code and what it printed.
#pragma once

#include <sys/types.h>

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
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                         double timeoutSeconds = 20, const std::string& workingDirectory = "");

// This process's environment with changes: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes);

// Starts a program in the background with exactly env; its output goes to outputPath (appended,
// or truncated first when asked), or nowhere. keepFd stays open in the child; stdinFd (or
// /dev/null) is its input. The child dies with the test program. Gives its id, -1 on failure.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath = "", int keepFd = -1, int stdinFd = -1, bool truncate = false);

}  // namespace testsupport
