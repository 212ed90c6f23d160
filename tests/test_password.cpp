// Password mode: the system's provider is called with the key name and the window handle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/modes.h"
#include "platform/host/testing.h"
#include "tests/support/paths.h"

namespace {

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDirectory("password");
    system_ = dir_ + "/system";
    ASSERT_EQ(0, mkdir(system_.c_str(), 0755));
    log_ = dir_ + "/calls.log";
    setenv("QB_TEST_PROVIDER_LOG", log_.c_str(), 1);
    host::testing::SetSystemDirectory(system_.c_str());
  }
  void TearDown() override {
    host::testing::SetSystemDirectory(nullptr);
    unsetenv("QB_TEST_PROVIDER_LOG");
  }
  std::string dir_, system_, log_;
};

TEST_F(PasswordTest, CallsTheProviderInTheSystemDirectory) {
  ASSERT_TRUE(CopyFile(QB_TEST_PROVIDER_PATH, system_ + "/MPR.DLL"));
  HWND window = NULL;
  ASSERT_EQ(Password, ParseCommandLine("/a 123", &window));
  ChangeSaverPassword(window);
  EXPECT_EQ(ReadAll(log_), "SCRSAVE 123 0 0\n");
  ChangeSaverPassword(NULL);
  EXPECT_EQ(ReadAll(log_), "SCRSAVE 123 0 0\nSCRSAVE 0 0 0\n");
}

TEST_F(PasswordTest, MissingProviderDoesNothing) {
  ChangeSaverPassword((HWND)(INT_PTR)5);
  EXPECT_EQ(access(log_.c_str(), F_OK), -1);
}

TEST_F(PasswordTest, ProviderWithoutTheEntryIsReleasedSilently) {
  // Any shared object without PwdChangePasswordA: the test program's own support library will not
  // do, so use a system library that is certainly there.
  ASSERT_TRUE(CopyFile("/lib/x86_64-linux-gnu/libdl.so.2", system_ + "/MPR.DLL") ||
              CopyFile("/usr/lib/x86_64-linux-gnu/libdl.so.2", system_ + "/MPR.DLL"));
  ChangeSaverPassword((HWND)(INT_PTR)5);
  EXPECT_EQ(access(log_.c_str(), F_OK), -1);
}

// A library planted in the current directory (as beside a saver in a download folder) must never
// be loaded in place of the system's provider.
TEST_F(PasswordTest, PlantedLibraryInCurrentDirectoryIsNotLoaded) {
  std::string planted = dir_ + "/cwd";
  ASSERT_EQ(0, mkdir(planted.c_str(), 0755));
  ASSERT_TRUE(CopyFile(QB_TEST_PROVIDER_PATH, planted + "/MPR.DLL"));
  ASSERT_TRUE(CopyFile(QB_TEST_PROVIDER_PATH, planted + "/mpr.dll"));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(0, chdir(planted.c_str()));
  setenv("LD_LIBRARY_PATH", ".", 1);
  ChangeSaverPassword((HWND)(INT_PTR)77);
  unsetenv("LD_LIBRARY_PATH");
  ASSERT_EQ(0, chdir(previous));
  EXPECT_EQ(access(log_.c_str(), F_OK), -1) << ReadAll(log_);
}

}  // namespace
