// Scratch directories for tests, under the build tree or shared with every user, removed when the test program ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace testsupport {
namespace {
struct Cleanup {
  std::vector<std::string> directories;
  ~Cleanup() {
    for (const std::string& d : directories) {
      std::string command = "rm -rf '" + d + "'";
      if (system(command.c_str()) != 0) {
      }
    }
  }
};
Cleanup g_cleanup;
}  // namespace

std::string ScratchDirectory(const std::string& name) {
  std::string base = std::string(QB_BINARY_DIR) + "/test-scratch";
  mkdir(base.c_str(), 0755);
  std::string pattern = base + "/" + name + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) return "";
  g_cleanup.directories.push_back(pattern);
  return pattern;
}

std::string SharedDirectory(const std::string& name) {
  std::string pattern = "/tmp/qb-" + name + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) return "";
  g_cleanup.directories.push_back(pattern);
  if (chmod(pattern.c_str(), 0755) != 0) return "";
  return pattern;
}

}  // namespace testsupport
