// Host stand-in for ShellExecuteA on the web page: "open" opens a web address in a new tab.
#include <emscripten.h>
#include <strings.h>

#include "platform/win32.h"

namespace host {
namespace {

// The shell's published error results; anything above 32 is success.
constexpr INT_PTR kFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr INT_PTR kNoAssociation = 31;  // SE_ERR_NOASSOC
constexpr INT_PTR kStarted = 42;

EM_JS(void, OpenInNewTab, (const char* address), { window.open(UTF8ToString(address), '_blank', 'noopener'); });

INT_PTR Open(LPCSTR verb, LPCSTR file) {
  if (!file || !*file) return kFileNotFound;
  if (verb && strcasecmp(verb, "open") != 0) return kNoAssociation;
  // Only web addresses: a page may not be made to run script or open local files through this call.
  if (strncasecmp(file, "http://", 7) != 0 && strncasecmp(file, "https://", 8) != 0) return kNoAssociation;
  OpenInNewTab(file);
  return kStarted;
}

}  // namespace
}  // namespace host

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  return (HINSTANCE)host::Open(verb, file);
}
