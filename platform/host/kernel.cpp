// Host stand-in for kernel calls: the command line, strings and dynamic libraries (dlopen).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/display_mode.h"
#include "platform/host/host.h"
#include "platform/host/testing.h"

#ifndef QB_HOST_SYSTEM_DIR
#define QB_HOST_SYSTEM_DIR "/usr/local/lib/quillbrook/system"
#endif

namespace host {
namespace {
std::string g_commandLine;
std::string g_testCommandLine;
bool g_testCommandLineSet = false;
std::string g_systemDirectory = QB_HOST_SYSTEM_DIR;
long long g_clock = -1;  // set by a test or a preview; -1: QB_HOST_CLOCK or the real clock
}  // namespace

const char* ArgumentText(const char* line) {
  const char* p = line;
  if (*p == '"') {
    p++;
    while (*p && *p != '"') p++;
    if (*p == '"') p++;
  } else {
    while (*p && *p != ' ' && *p != '\t') p++;
  }
  while (*p && (unsigned char)*p <= ' ') p++;
  return p;
}

std::string HostPath(const char* name) {
  std::string path(name);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string WindowsPath(const std::string& hostPath) {
  std::string path = hostPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void SetProcessCommandLine(int argc, char** argv, bool playsChosenShow) {
  // The own path is the executable's real path, so that a player started through PATH
  // still finds the show appended to its own file.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string own = n > 0 ? std::string(self, (size_t)n) : std::string(argc > 0 ? argv[0] : "");
  if (playsChosenShow) own = ChosenShow(getenv("XDG_CONFIG_HOME"), getenv("HOME"), own);
  HostArguments arguments = ReadHostArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                                              getenv("XSCREENSAVER_WINDOW"));
  SetSaverTarget(arguments.target);
  SetCommandLineOf(own, arguments.system);
}

std::string ChosenShow(const char* configHome, const char* home, const std::string& own) {
  std::string base;
  if (configHome && configHome[0] == '/')
    base = configHome;
  else if (home && home[0] == '/')
    base = std::string(home) + "/.config";
  else
    return own;
  std::string link = base + "/quillbrook/show";
  struct stat info;
  if (lstat(link.c_str(), &info) != 0 && errno == ENOENT) return own;
  // Not blocking on a FIFO; the show is read through this descriptor's file, whatever its path does later.
  int fd = open(link.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "";
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return "";
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

void SetCommandLineOf(const std::string& ownPath, const std::vector<std::string>& arguments) {
  g_commandLine = "\"" + WindowsPath(ownPath) + "\"";
  for (const std::string& arg : arguments) {
    bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    g_commandLine += quote ? " \"" + arg + "\"" : " " + arg;
  }
}

}  // namespace host

namespace host::testing {
void SetCommandLine(const char* wholeLine) {
  g_testCommandLineSet = wholeLine != nullptr;
  g_testCommandLine = wholeLine ? wholeLine : "";
}
void SetSystemDirectory(const char* directory) { g_systemDirectory = directory ? directory : QB_HOST_SYSTEM_DIR; }
void SetClock(long long seconds) { g_clock = seconds; }
}  // namespace host::testing

// The C runtime's clock as the system reads it for its random start. The host's links rename calls of
// time() to this one (-Wl,--wrap=time), so that a test or a preview can fix the start: a clock set
// through testing, else QB_HOST_CLOCK (seconds), else the real time.
extern "C" time_t __wrap_time(time_t* out) {
  time_t now;
  const char* fixed = getenv("QB_HOST_CLOCK");
  if (host::g_clock >= 0) {
    now = (time_t)host::g_clock;
  } else if (fixed && *fixed) {
    now = (time_t)strtoll(fixed, nullptr, 10);
  } else {
    timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    now = real.tv_sec;
  }
  if (out) *out = now;
  return now;
}

LPSTR WINAPI GetCommandLineA() {
  using namespace host;
  return const_cast<LPSTR>(g_testCommandLineSet ? g_testCommandLine.c_str() : g_commandLine.c_str());
}

int WINAPI lstrlenA(LPCSTR text) { return text ? (int)strlen(text) : 0; }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  std::string directory = host::WindowsPath(host::g_systemDirectory);
  // Like the real call: the length without the zero, or the size needed when it does not fit.
  if (directory.size() + 1 > size) return (UINT)directory.size() + 1;
  memcpy(buffer, directory.c_str(), directory.size() + 1);
  return (UINT)directory.size();
}

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  if (!name) return NULL;
  std::string path = host::HostPath(name);
  if (path.find('/') != std::string::npos) return (HMODULE)dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A bare name is searched as Windows searches it: the program's directory, the system
  // directory, then the current directory; never through dlopen's own search.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string programDir = n > 0 ? std::string(self, (size_t)n) : std::string();
  programDir = programDir.substr(0, programDir.rfind('/') == std::string::npos ? 0 : programDir.rfind('/'));
  char cwd[PATH_MAX];
  std::string current = getcwd(cwd, sizeof cwd) ? cwd : ".";
  for (const std::string& dir : {programDir, host::g_systemDirectory, current}) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + path;
    if (access(candidate.c_str(), F_OK) == 0) return (HMODULE)dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return NULL;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return NULL;
  return (FARPROC)dlsym((void*)module, name);
}

BOOL WINAPI FreeLibrary(HMODULE module) { return module && dlclose((void*)module) == 0; }
