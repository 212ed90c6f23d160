// Polls with a deadline.
#include "tests/support/poll.h"

#include <thread>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// Fractional seconds are cut to whole ticks of the clock. The clock is a steady one, so setting
// the system time during a wait neither shortens nor lengthens it.
Deadline::Deadline(double seconds)
    : end_(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))) {}

bool Deadline::Passed() const { return Clock::now() >= end_; }

void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

bool PollUntil(double seconds, const std::function<bool()>& done) {
  Deadline deadline(seconds);
  while (!deadline.Passed()) {
    if (done()) return true;
    PollPause();
  }
  return done();
}

}  // namespace testsupport
