// The pace of the presents: never sooner than one refresh period after the last, whether or not the
// platform's present waited for the retrace. On the real clock bounds are lower bounds only, which a
// loaded machine keeps; on a clock of the test's own the times are exact.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "display/display.h"
#include "platform/host/screen.h"
#include "platform/host/testing.h"
#include "tests/support/headless_display.h"
#include "tests/support/system_state.h"

namespace {

class DisplayPace : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { testsupport::ResetSystemState(); }

  // Seconds that `presents` presents take after the first.
  static double Presents(int presents) {
    PresentFrame();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < presents; i++) PresentFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  HWND window = NULL;
};

struct PaceCase {
  const char* name;
  DWORD flags;
  int reportedRate;  // what the screen reports; 0 and 1: unknown
  double period;     // seconds
};
void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class DisplayPaceCases : public DisplayPace, public ::testing::WithParamInterface<PaceCase> {};

// The headless screen's flip returns at once, as Wine's does: the player waits out the period itself.
TEST_P(DisplayPaceCases, APresentThatComesBackAtOnceIsPacedToTheRefresh) {
  const PaceCase& c = GetParam();
  host::testing::SetRefreshRate(c.reportedRate);
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, c.flags), 0);
  const int presents = 24;
  int sleeps = host::testing::SleepCalls();
  double seconds = Presents(presents);
  EXPECT_GE(seconds, presents * c.period * 0.98) << presents << " presents";
  // The wait is asleep: one sleep a present (the host's never end early), not a loop of yields.
  EXPECT_LE(host::testing::SleepCalls() - sleeps, presents) << presents << " presents";
  // Sleeping needs the finer timer; it is given back with the display.
  EXPECT_EQ(host::testing::TimerResolutionRaised(), 1);
  ReleaseDisplay();
  EXPECT_EQ(host::testing::TimerResolutionRaised(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, DisplayPaceCases,
                         ::testing::Values(PaceCase{"UnknownRateIsSixtyHertz", kDisplayFullScreen, 0, 1.0 / 60},
                                           PaceCase{"DefaultRateIsSixtyHertz", kDisplayFullScreen, 1, 1.0 / 60},
                                           PaceCase{"ReportedRate", kDisplayFullScreen, 30, 1.0 / 30},
                                           PaceCase{"Windowed", 0, 0, 1.0 / 60}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// On real hardware the flip waits for the retrace: the period is over when it returns, and the
// player adds no wait of its own.
TEST_F(DisplayPace, AFlipThatWaitedForTheRetraceIsNotWaitedOnAgain) {
  host::testing::SetRefreshRate(60);
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  host::testing::SetPresentObserver([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(18)); });
  int sleeps = host::testing::SleepCalls();
  Presents(5);
  EXPECT_EQ(host::testing::SleepCalls(), sleeps);
  EXPECT_EQ(host::testing::TimerResolutionRaised(), 0) << "the timer resolution is raised only to sleep";
}

// The headless screen shows a frame the moment it comes, at a rate no run waits for: tests and
// measurements on it go at full speed.
TEST_F(DisplayPace, TheHeadlessScreenIsNeverWaitedFor) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  int sleeps = host::testing::SleepCalls();
  Presents(50);
  EXPECT_EQ(host::testing::SleepCalls(), sleeps);
}

// The presents' times on a clock of the test's own, on which every sleep ends `late` after its time and
// each frame's drawing takes `work`, but the frame `slowFrame`, whose drawing takes `slowWork`.
struct ExactCase {
  const char* name;
  bool flipWaits;  // the flip waits for the retrace itself (real hardware, the SDL screen), or returns at once
  long long late, work;
  int slowFrame;
  long long slowWork;
};
void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class DisplayPaceExact : public DisplayPace, public ::testing::WithParamInterface<ExactCase> {};

constexpr long long kMs = 1000000;
constexpr long long kPeriod = 1000000000 / 60;

// Each present comes back when it is due: one period after the last due time, however late the
// wake-ups; a present late by less than a period keeps the count, a longer stall starts it anew from
// itself, and the presents after it do not hurry to catch up.
TEST_P(DisplayPaceExact, EachPresentComesBackOnePeriodAfterTheLastDueTime) {
  const ExactCase& c = GetParam();
  host::testing::SetRefreshRate(60);
  host::testing::SetFlipWaits(c.flipWaits);
  host::testing::UseFakeClock(c.late);
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  int sleeps = host::testing::SleepCalls();
  const int frames = 40;
  std::vector<long long> back;
  for (int i = 0; i < frames; i++) {
    host::testing::AdvanceClock(i == c.slowFrame ? c.slowWork : c.work);
    ASSERT_EQ(PresentFrame(), 0);
    back.push_back(host::testing::ClockNow());
  }
  // Before the slow frame the count runs from the first present; after it, from the slow frame's own
  // when that was a stall, else still from the first.
  bool stall = c.slowWork >= c.work + kPeriod + kPeriod;
  // The system's own wait sleeps in whole milliseconds (Sleep's unit), rounded up so as never to be
  // early: up to a millisecond past the due time on top of the late wake-up, never carried forward.
  const long long granularity = c.flipWaits ? 0 : kMs;
  for (int i = 1; i < frames; i++) {
    if (i == c.slowFrame) continue;
    int anchor = stall && i > c.slowFrame ? c.slowFrame : 0;
    long long due = back[(size_t)anchor] + (i - anchor) * kPeriod;
    EXPECT_GE(back[(size_t)i], due) << "present " << i << " came back early";
    EXPECT_LE(back[(size_t)i], due + c.late + granularity + 20000) << "present " << i << " came back late";
  }
  // A flip that waits leaves the system's own wait nothing to do.
  if (c.flipWaits) EXPECT_EQ(host::testing::SleepCalls(), sleeps);
  ReleaseDisplay();
}

INSTANTIATE_TEST_SUITE_P(
    Clock, DisplayPaceExact,
    ::testing::Values(ExactCase{"FlipWaitsWakeUpsLate", true, 1 * kMs, 3 * kMs, -1, 0},
                      ExactCase{"FlipWaitsOneFrameLate", true, 1 * kMs, 3 * kMs, 10, kPeriod * 3 / 2},
                      ExactCase{"FlipWaitsLongStall", true, 1 * kMs, 3 * kMs, 10, 10 * kPeriod},
                      ExactCase{"FlipReturnsAtOnceWakeUpsLate", false, 3 * kMs, 3 * kMs, -1, 0},
                      ExactCase{"FlipReturnsAtOnceOneFrameLate", false, 3 * kMs, 3 * kMs, 10, kPeriod * 3 / 2},
                      ExactCase{"FlipReturnsAtOnceLongStall", false, 3 * kMs, 3 * kMs, 10, 10 * kPeriod}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// A present that waited for the retrace itself (a renderer with vsync) is not waited on again when it
// comes back about when it is due, early or late; one that came back more than half a period early
// only claimed to wait, and is held to its due time.
TEST(FlipReturn, APresentThatWaitedIsHeldOnlyWhenItCameBackFarTooEarly) {
  struct Case {
    long long cameBack;  // after the due time (negative: before it)
    bool held;
  };
  const Case cases[] = {{-kPeriod / 3, false}, {-1000, false},           {0, false},
                        {2 * kMs, false},      {-kPeriod * 2 / 3, true}, {-kPeriod + 1000, true}};
  for (const Case& c : cases) {
    host::FlipPace pace;
    long long start = 5 * kPeriod;
    EXPECT_EQ(host::FlipReturn(&pace, start, kPeriod, true), start) << "the first comes back at once";
    long long now = start + kPeriod + c.cameBack;
    long long back = host::FlipReturn(&pace, now, kPeriod, true);
    EXPECT_EQ(back, c.held ? start + kPeriod : now) << c.cameBack;
    EXPECT_EQ(pace.due, start + 2 * kPeriod) << "the next is due a period after this one's due time";
  }
}

}  // namespace
