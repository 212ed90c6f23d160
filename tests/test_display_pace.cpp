// The pace of the presents: never sooner than one refresh period after the last, whether or not the
// platform's present waited for the retrace. Bounds are lower bounds only, which a loaded machine keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "display/display.h"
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

}  // namespace
