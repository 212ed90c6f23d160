// The command line: mode letters, the password window handle and the derived own path.
#include <gtest/gtest.h>

#include <string>

#include "app/modes.h"
#include "platform/host/testing.h"

namespace {

struct ModeCase {
  const char* arguments;
  SaverMode mode;
  INT_PTR window;  // only for Password
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "\"" << c.arguments << "\""; }

class ParseCommandLineTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ParseCommandLineTest, ChoosesModeAndHandle) {
  const ModeCase& c = GetParam();
  HWND window = (HWND)(INT_PTR)-7;
  EXPECT_EQ(ParseCommandLine(c.arguments, &window), c.mode) << "arguments \"" << c.arguments << "\"";
  if (c.mode == Password) EXPECT_EQ((INT_PTR)window, c.window) << "arguments \"" << c.arguments << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTest,
    ::testing::Values(ModeCase{"/s", Run, 0}, ModeCase{"-s", Run, 0}, ModeCase{"s", Run, 0}, ModeCase{"/S", Run, 0},
                      ModeCase{"/p 123", Preview, 0}, ModeCase{"", Configure, 0}, ModeCase{"/c", Configure, 0},
                      ModeCase{"/c:123", Configure, 0}, ModeCase{"/P", Configure, 0}, ModeCase{"/x", Configure, 0},
                      ModeCase{"as", Run, 0}, ModeCase{"sa", Password, 0}, ModeCase{"ws", Run, 0},
                      ModeCase{"sw", Run, 0}, ModeCase{"/a 123", Password, 123}, ModeCase{"/a:123", Password, 123},
                      ModeCase{"/a  ::123", Password, 123}, ModeCase{"/a", Password, 0},
                      ModeCase{"a 123", Password, 23}, ModeCase{"/a -42", Password, -42},
                      ModeCase{"/a x12", Password, 0},
                      // The number text keeps its first 15 characters: the 123 past them is never read.
                      ModeCase{"/a 000000000000000123", Password, 0}));

struct PathCase {
  std::string line;
  std::string ownPath;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.line.substr(0, 40); }

class DeriveOwnPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void TearDown() override { host::testing::SetCommandLine(nullptr); }
};

TEST_P(DeriveOwnPathTest, TakesThePathOutOfTheCommandLine) {
  const PathCase& c = GetParam();
  memset(g_ownPath, 'x', sizeof g_ownPath);
  memset(g_dataPath, 'x', sizeof g_dataPath);
  host::testing::SetCommandLine(c.line.c_str());
  DeriveOwnPath();
  EXPECT_EQ(std::string(g_ownPath), c.ownPath) << "line " << c.line;
  EXPECT_EQ(std::string(g_dataPath), c.ownPath) << "line " << c.line;
}

const std::string k127(127, 'd');

INSTANTIATE_TEST_SUITE_P(
    Table, DeriveOwnPathTest,
    ::testing::Values(PathCase{"\"C:\\Saver\\show.scr\" /s", "C:\\Saver\\show.scr"},
                      // Unquoted: L - 2 characters, so the blank before the switch stays (Windows
                      // ignores it when the file is opened).
                      PathCase{"C:\\Saver\\show.scr /s", "C:\\Saver\\show.scr "},
                      PathCase{"\"C:\\My Saver\\show.scr\" /p 123", "C:\\My Saver\\show.scr\" /p"},
                      PathCase{"\"ab", ""}, PathCase{"", ""}, PathCase{"x", ""},
                      // The longest path that fits, and one character more, which is refused whole.
                      PathCase{"\"" + k127 + "\" /s", k127}, PathCase{"\"" + k127 + "d\" /s", ""},
                      PathCase{k127 + "d /s", ""}));

}  // namespace
