// Host stand-in: the DirectDraw record that tests read and the results they inject (testing.h).
#include <deque>

#include "platform/host/host.h"

namespace host {
namespace {

std::deque<HRESULT> g_injected[(int)testing::DDOp::Count];
int g_calls[(int)testing::DDOp::Count] = {};
testing::DirectDrawLog g_log;

}  // namespace

bool Injected(testing::DDOp op, HRESULT* result) {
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
