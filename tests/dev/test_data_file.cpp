// The development build: the show lies at the start of "file.dat" in the saver's directory.
#include <gtest/gtest.h>

#include <string>

#include "app/modes.h"
#include "platform/host/host.h"
#include "platform/host/testing.h"
#include "show/show_block.h"
#include "tests/support/paths.h"
#include "tools/show_writer.h"

namespace {

struct DirCase {
  std::string line;
  std::string ownPath;
  std::string dataPath;
};
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.line.substr(0, 40); }

class DataFilePathTest : public ::testing::TestWithParam<DirCase> {
 protected:
  void TearDown() override { host::testing::SetCommandLine(nullptr); }
};

TEST_P(DataFilePathTest, FindsTheDirectory) {
  const DirCase& c = GetParam();
  host::testing::SetCommandLine(c.line.c_str());
  DeriveOwnPath();
  EXPECT_EQ(std::string(g_ownPath), c.ownPath) << c.line;
  EXPECT_EQ(std::string(g_dataPath), c.dataPath) << c.line;
}

const std::string k118(118, 'd');

INSTANTIATE_TEST_SUITE_P(
    Table, DataFilePathTest,
    ::testing::Values(DirCase{"\"C:\\Saver\\show.scr\" /s", "C:\\Saver\\", "C:\\Saver\\file.dat"},
                      DirCase{"C:\\Saver\\show.scr /s", "C:\\Saver\\", "C:\\Saver\\file.dat"},
                      DirCase{"\"C:\\A\\B\\show.scr\" /s", "C:\\A\\B\\", "C:\\A\\B\\file.dat"},
                      // The first character is never examined, and without a backslash there is
                      // no directory: nothing is opened.
                      DirCase{"\\show.scr /s", "", ""}, DirCase{"show.scr /s", "", ""},
                      // 119 characters of directory still leave room for "file.dat"; 120 do not.
                      DirCase{"\"" + k118 + "\\s.scr\" /s", k118 + "\\", k118 + "\\file.dat"},
                      DirCase{"\"" + k118 + "d\\s.scr\" /s", "", ""}));

TEST(DataFileShowTest, ReadsTheBlockFromTheStartOfTheFile) {
  std::string dir = testsupport::ScratchDirectory("datafile");
  showwriter::ShowSettings settings;
  settings.image.width = 10;
  settings.image.height = 12;
  showwriter::Bytes gif(40, 0x47);
  ASSERT_TRUE(showwriter::WriteDataFile(dir + "/file.dat", settings, gif));

  std::string line = "\"" + host::WindowsPath(dir) + "\\saver\" /s";
  host::testing::SetCommandLine(line.c_str());
  DeriveOwnPath();
  host::testing::SetCommandLine(nullptr);
  ASSERT_EQ(1, ReadShowHeader());
  EXPECT_EQ(g_showHeader.images[0].dataOffset, 397);  // counted from the start of file.dat
  EXPECT_EQ(g_showHeader.images[0].width, 10);
}

}  // namespace
