// Host stand-in for ShellExecuteA: "open" hands the address to xdg-open, started without a shell.
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <vector>

#include "platform/host/testing.h"

extern char** environ;

namespace host {
namespace {

// The shell's published error results; anything above 32 is success.
constexpr INT_PTR kFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr INT_PTR kNoAssociation = 31;  // SE_ERR_NOASSOC
constexpr INT_PTR kStarted = 42;

std::vector<testing::ShellExecuteCall> g_calls;
std::vector<pid_t> g_children;

// The browser is not waited for; the children that have ended by now are collected, so that they
// do not linger as zombies while the dialog stays open.
void CollectEndedChildren() {
  for (size_t i = 0; i < g_children.size();) {
    int status = 0;
    pid_t done = waitpid(g_children[i], &status, WNOHANG);
    if (done == g_children[i] || done < 0)
      g_children.erase(g_children.begin() + (long)i);
    else
      i++;
  }
}

INT_PTR Open(LPCSTR verb, LPCSTR file) {
  if (!file || !*file) return kFileNotFound;
  if (verb && strcasecmp(verb, "open") != 0) return kNoAssociation;
  // A file that begins with '-' would be read by xdg-open as an option, not as what to open.
  if (file[0] == '-') return kFileNotFound;
  // One argument of an argument vector: no character of the address reaches a shell.
  char program[] = "xdg-open";
  std::string address = file;
  char* argv[] = {program, address.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return kNoAssociation;
  g_children.push_back(child);
  return kStarted;
}

}  // namespace
}  // namespace host

namespace host::testing {
const std::vector<ShellExecuteCall>& ShellExecuteCalls() { return g_calls; }
void ClearShellExecuteCalls() { g_calls.clear(); }
}  // namespace host::testing

HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  host::CollectEndedChildren();
  INT_PTR result = host::Open(verb, file);
  host::g_calls.push_back(
      {owner, verb ? verb : "", file ? file : "", parameters != nullptr, directory != nullptr, show, result});
  return (HINSTANCE)result;
}
