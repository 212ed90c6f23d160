// Waiting in tests: every wait is a poll with a deadline, never a bare sleep.
//
//   testsupport::PollUntil(10, [&] { return WindowIsThere(); })   // true as soon as it holds
//   testsupport::Deadline deadline(5);                              // for loops with more to do
//   while (!deadline.Passed()) { ...; testsupport::PollPause(); }
//
// A deadline only bounds a failing wait: a passing one ends at its first good look, so deadlines
// are generous (a sanitizer build on a loaded machine takes seconds to start a program).
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

class Deadline {
 public:
  explicit Deadline(double seconds);
  bool Passed() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// The pause between two looks of a poll (20 ms).
void PollPause();

// Looks at done() until it holds or the deadline passes, and once more at the deadline, so that a
// slow last look still counts. True when done() held.
bool PollUntil(double seconds, const std::function<bool()>& done);

}  // namespace testsupport
