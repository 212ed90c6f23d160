// Where the tests find the built players and a scratch directory of their own.
#pragma once

#include <string>

namespace testsupport {

inline const char* PlayerPath() { return QB_PLAYER_PATH; }
inline const char* DevPlayerPath() { return QB_PLAYER_DEV_PATH; }

// A fresh empty directory under the build tree, removed at the end of the test program.
std::string ScratchDirectory(const std::string& name);

// The same in /tmp, open to every user (0755): for what a test runs as another user, who may not reach the
// build tree (a checkout in root's home, say).
std::string SharedDirectory(const std::string& name);

}  // namespace testsupport
