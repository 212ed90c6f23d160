// Runs a program as a child process for the process-level tests: its exit code and what it printed.
#pragma once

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

}  // namespace testsupport
