// Host stand-in for the timing calls: the performance counter and Sleep (kernel), the timer resolution (winmm).
#include <sched.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <thread>

#include "platform/host/testing.h"

namespace host {
namespace {
int g_sleeps = 0;
int g_raised = 0;  // timeBeginPeriod calls not yet ended
}  // namespace
}  // namespace host

// A monotonic count of nanoseconds.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

// Sleep(0) gives up the rest of the time slice to any thread that is ready, as on Windows. On the web
// page a sleep gives the browser its turn instead (Asyncify), as its one thread must not block; there is
// no other thread to give a slice to, and the browser's shortest turn can take milliseconds, so Sleep(0)
// returns at once.
void WINAPI Sleep(DWORD milliseconds) {
  host::g_sleeps++;
#ifdef __EMSCRIPTEN__
  if (milliseconds > 0) emscripten_sleep(milliseconds);
#else
  if (milliseconds == 0)
    sched_yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

// The host's sleeps keep to the millisecond whatever is asked; the calls only have to balance.
UINT WINAPI timeBeginPeriod(UINT period) {
  if (period == 0) return 97;  // TIMERR_NOCANDO
  host::g_raised++;
  return TIMERR_NOERROR;
}

UINT WINAPI timeEndPeriod(UINT period) {
  if (period == 0 || host::g_raised == 0) return 97;
  host::g_raised--;
  return TIMERR_NOERROR;
}

namespace host::testing {
int SleepCalls() { return g_sleeps; }
int TimerResolutionRaised() { return g_raised; }
}  // namespace host::testing
