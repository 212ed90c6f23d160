// A virtual X screen of the test's own: every process test and the Wine suite start theirs here.
//
//   testsupport::XServer x;
//   ASSERT_EQ(x.Start(), "");                    // 640 x 480 x 24; Start(800, 480) for another size
//   RunProcess({player, "/s"}, {"DISPLAY=" + x.display()});
//
// The display number is the first free one of the range in QB_TEST_DISPLAYS=FIRST-LAST (20-59 when
// unset); give each test run on one machine a range of its own. The server is Xvfb with -noreset (a
// server that resets when its last client leaves refuses the connections that come during the
// reset), -nolisten tcp and -displayfd (it is ready once it has said its number). It is owned by
// its id, ended by SIGTERM and waited for when the XServer goes; Alive() notices that it died.
#pragma once

#include <string>

#include "tests/support/process.h"

namespace testsupport {

class XServer {
 public:
  // Empty when the server runs, else why not. While every number of the range is taken (by tests
  // beside this one, or servers still going away) it tries again until its deadline.
  // logPath: where Xvfb's own output goes (default: a scratch file).
  std::string Start(int width = 640, int height = 480, int depth = 24, const std::string& logPath = "");
  // ":N" once started.
  const std::string& display() const { return display_; }
  bool Alive() { return server_.Running(); }
  pid_t pid() const { return server_.pid(); }
  // What Xvfb printed, for failure messages.
  std::string Log() const;
  // Ends the server now (as the destructor does).
  void Stop() { server_.Stop(); }

 private:
  ChildProcess server_;
  std::string display_;
  std::string logPath_;
};

// The range of QB_TEST_DISPLAYS (or the default); false with a message when the setting is malformed.
bool TestDisplayRange(int& first, int& last, std::string& error);

}  // namespace testsupport
