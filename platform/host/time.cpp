// Host stand-in for the timing calls: the performance counter and Sleep (kernel), the timer resolution (winmm).
#include <sched.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {
int g_sleeps = 0;
int g_raised = 0;  // timeBeginPeriod calls not yet ended

// A test's clock: it stands still but for the sleeps, each of which ends g_fakeLate after its time, and
// for what the test advances it by; Sleep(0) takes kFakeYield.
bool g_fakeClock = false;
int64_t g_fakeNow = 0;
int64_t g_fakeLate = 0;
constexpr int64_t kFakeYield = 20000;
}  // namespace

int64_t ClockNanoseconds() {
  if (g_fakeClock) return g_fakeNow;
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// The timer's own absolute sleep: no spinning for the last milliseconds, and no drift.
void SleepUntilNanoseconds(int64_t target) {
  if (g_fakeClock) {
    if (target > g_fakeNow) g_fakeNow = target + g_fakeLate;
    return;
  }
  if (target <= ClockNanoseconds()) return;
  timespec t = {(time_t)(target / 1000000000), (long)(target % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

int64_t FlipReturn(FlipPace* pace, int64_t now, int64_t period, bool waited) {
  // The first flip, or one a period or more behind (a stall): the count starts anew from it, and the
  // flips after it do not hurry to catch up.
  if (pace->due == 0 || now >= pace->due + period) {
    pace->due = now + period;
    return now;
  }
  int64_t until = pace->due;
  pace->due += period;
  // A flip that waited for the retrace comes back about when it is due; one that came back more than
  // half a period early only claimed to wait.
  if (waited && until - now < period / 2) return now;
  return until;
}

}  // namespace host

// A monotonic count of nanoseconds.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = host::ClockNanoseconds();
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
  if (host::g_fakeClock) {
    host::g_fakeNow += milliseconds == 0 ? host::kFakeYield : (int64_t)milliseconds * 1000000 + host::g_fakeLate;
    return;
  }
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
void UseFakeClock(long long lateNanoseconds) {
  g_fakeClock = true;
  g_fakeNow = 1000000000;
  g_fakeLate = lateNanoseconds;
}
void UseRealClock() { g_fakeClock = false; }
void AdvanceClock(long long nanoseconds) { g_fakeNow += nanoseconds; }
long long ClockNow() { return ClockNanoseconds(); }
}  // namespace host::testing
