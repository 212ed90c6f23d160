// Host stand-in: the DirectDraw record that tests read and the results they inject (testing.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/host/host.h"

namespace host {
namespace {

std::deque<HRESULT> g_injected[(int)testing::DDOp::Count];
int g_calls[(int)testing::DDOp::Count] = {};
testing::DirectDrawLog g_log;

const char* const kOperationNames[] = {"DirectDrawCreate",
                                       "SetCooperativeLevel",
                                       "SetDisplayMode",
                                       "CreateSurface",
                                       "GetAttachedSurface",
                                       "CreatePalette",
                                       "SetPalette",
                                       "SetEntries",
                                       "Blt",
                                       "BltFast",
                                       "Flip",
                                       "SetColorKey",
                                       "Lock",
                                       "Unlock",
                                       "GetDC",
                                       "ReleaseDC",
                                       "Release",
                                       "CreateClipper",
                                       "SetHWnd",
                                       "SetClipper"};
static_assert(sizeof kOperationNames / sizeof *kOperationNames == (size_t)testing::DDOp::Count, "a name for each");

// QB_HOST_INJECT gives the player run as a process what InjectResults gives a test in-process:
// "Operation=result,result,..." (several joined by ';'), each result an HRESULT in hexadecimal or
// "call" for a call made as usual. Read before the first DirectDraw call; a part it cannot read is
// said on stderr and left out.
void InjectFromEnvironment() {
  static bool read = false;
  if (read) return;
  read = true;
  const char* setting = getenv("QB_HOST_INJECT");
  if (!setting) return;
  std::string text = setting;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    at = end + 1;
    size_t equals = part.find('=');
    int op = 0;
    while (op < (int)testing::DDOp::Count && part.compare(0, equals, kOperationNames[op]) != 0) op++;
    if (equals == std::string::npos || op == (int)testing::DDOp::Count) {
      fprintf(stderr, "QB_HOST_INJECT: \"%s\" is not Operation=results\n", part.c_str());
      continue;
    }
    for (size_t from = equals + 1; from <= part.size();) {
      size_t comma = part.find(',', from);
      if (comma == std::string::npos) comma = part.size();
      std::string result = part.substr(from, comma - from);
      from = comma + 1;
      g_injected[op].push_back(result == "call" ? testing::kRealCall : (HRESULT)strtoul(result.c_str(), nullptr, 16));
    }
  }
}

}  // namespace

bool Injected(testing::DDOp op, HRESULT* result) {
  InjectFromEnvironment();
  g_calls[(int)op]++;
  std::deque<HRESULT>& queue = g_injected[(int)op];
  if (queue.empty()) return false;
  *result = queue.front();
  queue.pop_front();
  return *result != testing::kRealCall;
}

testing::DirectDrawLog& DirectDrawRecord() { return g_log; }

}  // namespace host

namespace host::testing {

void InjectResults(DDOp op, const std::vector<HRESULT>& results) {
  for (HRESULT r : results) g_injected[(int)op].push_back(r);
}
int CallCount(DDOp op) { return g_calls[(int)op]; }
const DirectDrawLog& DirectDrawCalls() { return g_log; }
void ResetDirectDraw() {
  for (auto& q : g_injected) q.clear();
  for (int& c : g_calls) c = 0;
  g_log = {};
}

}  // namespace host::testing
