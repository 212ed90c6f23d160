// The test support's own processes: a program run under an address-space limit is the process the
// test owns, so that the limit is its own and the deadline ends it, not a shell around it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <sstream>

#include "tests/support/process.h"

namespace {

TEST(SupportProcess, TheLimitIsTheProgramsOwnAndTheDeadlineEndsIt) {
  // The shell reports its limit and its id, then becomes the sleeping program in the same process.
  const testsupport::ProcessResult run =
      testsupport::RunProcess({"/bin/sh", "-c", "ulimit -v; echo $$; exec /bin/sleep 30"}, {}, 1, "", "", 64ull << 20);
  EXPECT_FALSE(run.exited) << "ended at the deadline";
  std::istringstream lines(run.out);
  long kilobytes = 0, pid = 0;
  lines >> kilobytes >> pid;
  EXPECT_EQ(kilobytes, 64 * 1024);
  ASSERT_GT(pid, 0) << run.out;
  EXPECT_EQ(kill((pid_t)pid, 0), -1) << "the program outlived the test";
  EXPECT_EQ(errno, ESRCH);
}

TEST(SupportProcess, StandardInputComesFromTheFileGiven) {
  const testsupport::ProcessResult run = testsupport::RunProcess({"/usr/bin/head", "-c", "4"}, {}, 20, "", "/dev/zero");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.out, std::string(4, '\0'));
}

}  // namespace
