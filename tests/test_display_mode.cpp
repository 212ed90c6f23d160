// The host's reading of a display mode's arguments, and the system's command line formed from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/display_mode.h"

namespace {

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  const char* variable;  // $XSCREENSAVER_WINDOW, null when unset
  bool given;
  bool root;
  unsigned long id;
  std::vector<std::string> system;
};

class HostArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(HostArgumentsTest, TargetAndSystemArguments) {
  const ArgumentCase& c = GetParam();
  host::HostArguments a = host::ReadHostArguments(c.args, c.variable);
  EXPECT_EQ(a.target.given, c.given);
  EXPECT_EQ(a.target.root, c.root);
  EXPECT_EQ(a.target.id, c.id);
  EXPECT_EQ(a.system, c.system);
}

using V = std::vector<std::string>;
const V kRun = {"/s"};

INSTANTIATE_TEST_SUITE_P(
    Table, HostArgumentsTest,
    ::testing::Values(
        // The framework's conventions: each one is a run into a window.
        ArgumentCase{"Root", {"-root"}, nullptr, true, true, 0, kRun},
        ArgumentCase{"DoubleDashRoot", {"--root"}, nullptr, true, true, 0, kRun},
        ArgumentCase{"WindowIdHex", {"-window-id", "0x1a00003"}, nullptr, true, false, 0x1a00003, kRun},
        ArgumentCase{"WindowIdUpperHex", {"--window-id", "0X1A00003"}, nullptr, true, false, 0x1a00003, kRun},
        ArgumentCase{"WindowIdEquals", {"--window-id=123"}, nullptr, true, false, 123, kRun},
        ArgumentCase{"VariableAlone", {}, "0x600003", true, false, 0x600003, kRun},
        ArgumentCase{"VariableDecimal", {}, "6291459", true, false, 6291459, kRun},
        ArgumentCase{"VariablePlusRunSwitch", {"/s"}, "0x600003", true, false, 0x600003, kRun},
        ArgumentCase{"VariablePlusRoot", {"--root"}, "0x600003", true, false, 0x600003, kRun},
        // The settings' preview names its own window beside the variable's.
        ArgumentCase{"PreviewWindowBeforeVariable",
                     {"--root", "--window-id", "0x200c9c"},
                     "0x600003",
                     true,
                     false,
                     0x200c9c,
                     kRun},
        // Its hacks' options mean nothing here and never reach the system.
        ArgumentCase{"UnknownOptionsDropped", {"-root", "-fps", "--visual", "default"}, nullptr, true, true, 0, kRun},
        ArgumentCase{"SwitchesDroppedInDisplayMode", {"/c", "-root"}, nullptr, true, true, 0, kRun},
        // An id that is no number names no window.
        ArgumentCase{"WindowIdNotANumber", {"--window-id", "0x12g"}, nullptr, true, false, 0, kRun},
        ArgumentCase{"WindowIdNegative", {"--window-id=-5"}, nullptr, true, false, 0, kRun},
        ArgumentCase{"WindowIdMissing", {"--window-id"}, "0x600003", true, false, 0x600003, kRun},
        ArgumentCase{"VariableEmpty", {"/s"}, "", false, false, 0, V{"/s"}},
        // The Windows switches pass as they are.
        ArgumentCase{"Run", {"/s"}, nullptr, false, false, 0, V{"/s"}},
        ArgumentCase{"Windowed", {"ws"}, nullptr, false, false, 0, V{"ws"}},
        ArgumentCase{"Preview", {"/p", "123"}, nullptr, false, false, 0, V{"/p", "123"}},
        ArgumentCase{"Password", {"/a", "123"}, nullptr, false, false, 0, V{"/a", "123"}},
        ArgumentCase{"PasswordColons", {"-a", "::123"}, nullptr, false, false, 0, V{"-a", "::123"}},
        ArgumentCase{"ConfigureColon", {"/c:123"}, nullptr, false, false, 0, V{"/c:123"}},
        ArgumentCase{"ConfigureNumber", {"/C", "55"}, nullptr, false, false, 0, V{"/C", "55"}},
        ArgumentCase{"None", {}, nullptr, false, false, 0, V{}},
        // Anything after the switch (and its number) would spoil the own path: left out.
        ArgumentCase{"RunWithExtra", {"/s", "-fps"}, nullptr, false, false, 0, V{"/s"}},
        ArgumentCase{"RunWithNumber", {"/s", "123"}, nullptr, false, false, 0, V{"/s"}},
        ArgumentCase{"PreviewWithWord", {"/p", "now"}, nullptr, false, false, 0, V{"/p"}},
        ArgumentCase{"PreviewWithMore", {"/p", "123", "x"}, nullptr, false, false, 0, V{"/p", "123"}}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

}  // namespace
