// The About dialog's procedure and its modal run on the host: OK ends it with 1, a cancel with 0, Visit Site
// opens the page and gives the focus back to OK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/resource.h"
#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tests/support/browser_recorder.h"

namespace {

using host::testing::DialogInput;
using host::testing::DialogInputKind;

// Tab and Space as Windows virtual-key codes, passed to Key() in the cases below.
constexpr int kVkTab = 0x09;
constexpr int kVkSpace = 0x20;

// These helpers only build a record; nothing is pressed until the record is queued and a dialog
// runs. The id is a control identifier, so 0xFFFF aims a click at the static text.
DialogInput Click(int id) { return {DialogInputKind::Click, id}; }
DialogInput Key(int key) { return {DialogInputKind::Key, key}; }
DialogInput CloseButton() { return {DialogInputKind::Close, 0}; }

// Puts a recording xdg-open first on PATH for the length of a test.
class AboutDialog : public ::testing::Test {
 protected:
  // PATH and the host's recordings are shared by the whole process, so each test saves the first
  // and empties the others before it starts.
  void SetUp() override {
    const char* path = getenv("PATH");
    savedPath = path ? path : "";
    browser = testsupport::MakeRecordingBrowser("about-browser");
    // The recorder's directory goes in front, so a lookup through PATH finds its program before
    // any real one, while the old entries stay reachable behind it.
    setenv("PATH", (browser + ":" + savedPath).c_str(), 1);
    host::testing::ClearDialogInput();
    host::testing::ClearDialogLayouts();
    host::testing::ClearShellExecuteCalls();
  }
  // A run that ends early leaves its unread input queued; clearing it here keeps it from pressing
  // buttons in a later dialog.
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    host::testing::ClearDialogInput();
  }
  std::string savedPath;
  // A directory: it serves as a PATH entry, and the recorded calls are looked up by it.
  std::string browser;
};

// What the procedure answered, message by message, while the dialog ran.
struct Answer {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  INT_PTR result;
};
// The fixture does not empty this, so a test that uses RecordingProc has to clear it first.
std::vector<Answer> g_answers;
// An answer is stored only after AboutDlgProc has returned. A message sent while another is being
// handled is therefore listed before the one that caused it.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = AboutDlgProc(dialog, message, wParam, lParam);
  g_answers.push_back({message, wParam, lParam, result});
  return result;
}

// The call to DialogBoxParamA is modal, so all input must be queued before it. The queue is not
// cleared here: input that is already waiting is played first, which the message box test relies
// on.
INT_PTR RunAbout(const std::vector<DialogInput>& input, DLGPROC proc = AboutDlgProc) {
  for (const DialogInput& i : input) host::testing::QueueDialogInput(i);
  // Only its address is used, as an instance handle that is not null.
  static int moduleAnchor;
  return DialogBoxParamA((HINSTANCE)&moduleAnchor, MAKEINTRESOURCEA(IDD_ABOUT), NULL, proc, 0);
}

// Calls the procedure directly with a handle that belongs to no dialog, so the answers come from
// the procedure itself and not from a modal run.
TEST_F(AboutDialog, ProcedureAnswersVisitSiteOkAndCancel) {
  HWND notADialog = (HWND)(INT_PTR)0x1234;
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
    size_t opens;
  };
  // WM_COMMAND carries the identifier in the low word and the notification code in the high word.
  // With Visit Site's 1000, code 5 gives 0x000503E8, whose low word is still 1000; the identifier
  // shifted up gives 0x03E80000, whose low word is 0 and matches nothing.
  const Case cases[] = {
      {"visit site", WM_COMMAND, IDC_VISIT_SITE, TRUE, 1},
      {"visit site with a notification code", WM_COMMAND, (WPARAM)0x0005u << 16 | IDC_VISIT_SITE, TRUE, 1},
      {"ok", WM_COMMAND, IDOK, TRUE, 0},
      {"ok with a notification code", WM_COMMAND, (WPARAM)0xFFFFu << 16 | IDOK, TRUE, 0},
      {"cancel", WM_COMMAND, IDCANCEL, TRUE, 0},
      {"cancel with a notification code", WM_COMMAND, (WPARAM)0x0005u << 16 | IDCANCEL, TRUE, 0},
      {"another identifier", WM_COMMAND, 999, FALSE, 0},
      {"identifier only in the high bits", WM_COMMAND, (WPARAM)IDC_VISIT_SITE << 16, FALSE, 0},
      {"init dialog", WM_INITDIALOG, 0, FALSE, 0},
      {"another message carrying the identifier", WM_SYSCOMMAND, IDC_VISIT_SITE, FALSE, 0},
      {"close", WM_CLOSE, 0, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the count below belongs to this case alone.
    host::testing::ClearShellExecuteCalls();
    EXPECT_EQ(AboutDlgProc(notADialog, c.message, c.wParam, 0), c.result);
    const auto& calls = host::testing::ShellExecuteCalls();
    ASSERT_EQ(calls.size(), c.opens);
    for (const auto& call : calls) {
      EXPECT_EQ(call.owner, notADialog);
      EXPECT_EQ(call.verb, "open");
      EXPECT_EQ(call.file, QB_SITE_PAGE);
      EXPECT_FALSE(call.hasParameters);
      EXPECT_FALSE(call.hasDirectory);
      EXPECT_EQ(call.show, SW_SHOWNORMAL);
      EXPECT_GT(call.result, 32);
    }
  }
  // The browser is a process of its own and may record late, hence the wait. Two calls are due,
  // one from each of the first two cases.
  auto opened = testsupport::WaitForBrowserCalls(browser, 2);
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& arguments : opened) EXPECT_EQ(arguments, std::vector<std::string>{QB_SITE_PAGE});
}

TEST_F(AboutDialog, ModalRunEndsThroughOkOrACancel) {
  struct Case {
    const char* name;
    std::vector<DialogInput> input;
    INT_PTR result;  // -1: still open when the input ran out
    size_t opens;
  };
  // Input placed after the expected end is a trap: if Esc were ignored, the OK click behind it
  // would give 1 instead of 0. In the case with Tab after Visit Site, the click opens once and
  // returns the focus to OK, Tab moves to Visit Site, Space opens a second time and Esc ends with
  // 0.
  const Case cases[] = {
      {"enter presses the default button", {Key(VK_RETURN)}, 1, 0},
      {"ok clicked", {Click(IDOK)}, 1, 0},
      {"visit site any number of times, then ok", {Click(1000), Click(1000), Click(1000), Click(IDOK)}, 1, 3},
      {"esc ends it with 0", {Key(VK_ESCAPE), Click(IDOK)}, 0, 0},
      {"the close button ends it with 0", {CloseButton(), Click(IDOK)}, 0, 0},
      {"esc after visit site", {Click(1000), Key(VK_ESCAPE)}, 0, 1},
      // The focus is back on OK after Visit Site, however it was pressed: Enter closes the box.
      {"enter after a click on visit site presses ok", {Click(1000), Key(VK_RETURN), Click(1000)}, 1, 1},
      {"enter after tab and space on visit site presses ok", {Key(kVkTab), Key(kVkSpace), Key(VK_RETURN)}, 1, 1},
      {"enter after tab and enter on visit site presses ok", {Key(kVkTab), Key(VK_RETURN), Key(VK_RETURN)}, 1, 1},
      {"space after visit site presses ok", {Key(kVkTab), Key(kVkSpace), Key(kVkSpace)}, 1, 1},
      {"tab after visit site goes on from ok", {Click(1000), Key(kVkTab), Key(kVkSpace), Key(VK_ESCAPE)}, 0, 2},
      {"a click on the text does nothing", {Click(0xFFFF)}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::testing::ClearShellExecuteCalls();
    // The trap input of the case before may still be queued and would reach this dialog first.
    host::testing::ClearDialogInput();
    EXPECT_EQ(RunAbout(c.input), c.result);
    EXPECT_EQ(host::testing::ShellExecuteCalls().size(), c.opens);
  }
}

// A procedure that leaves the focus alone: what Enter presses is then the dialog manager's choice.
int g_visits;
// Ends the dialog with the command's own identifier, so a cancel gives IDCANCEL here where
// AboutDlgProc gives 0. Messages other than commands get FALSE, which leaves them to the dialog
// manager.
INT_PTR CALLBACK FocusKeepingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDC_VISIT_SITE) g_visits++;
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
  return TRUE;
}

// As Wine's dialog manager does it (measured): moving the focus by keyboard takes the default style to
// the focused push button, so Enter presses it; a mouse click only moves the focus, and Enter still
// presses the default button.
TEST_F(AboutDialog, EnterPressesTheFocusedButtonOnlyWhenTheKeyboardMovedTheFocus) {
  struct Case {
    const char* name;
    std::vector<DialogInput> input;
    INT_PTR result;
    int visits;
  };
  // In the first case Tab makes Visit Site the button that Enter presses, so two Enters count two
  // visits before Esc. In the third the click counts one visit, but Enter still goes to OK.
  const Case cases[] = {
      {"tab to visit site, then enter", {Key(kVkTab), Key(VK_RETURN), Key(VK_RETURN), Key(VK_ESCAPE)}, IDCANCEL, 2},
      {"tab to visit site and back, then enter", {Key(kVkTab), Key(kVkTab), Key(VK_RETURN)}, IDOK, 0},
      {"visit site clicked, then enter", {Click(1000), Key(VK_RETURN)}, IDOK, 1},
      {"visit site clicked, then space", {Click(1000), Key(kVkSpace), Key(VK_ESCAPE)}, IDCANCEL, 2},
      {"tab to visit site, then ok clicked", {Key(kVkTab), Click(IDOK)}, IDOK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is global and would otherwise carry over from the case before.
    g_visits = 0;
    host::testing::ClearDialogInput();
    EXPECT_EQ(RunAbout(c.input, FocusKeepingProc), c.result);
    EXPECT_EQ(g_visits, c.visits);
  }
}

TEST_F(AboutDialog, ProcedureSeesInitDialogThenTheCommands) {
  g_answers.clear();
  ASSERT_EQ(RunAbout({Click(1000), Key(VK_ESCAPE)}, RecordingProc), 0);
  // Visit Site's focus request reaches the procedure first (it leaves it to the dialog manager).
  const UINT messages[] = {WM_INITDIALOG, WM_NEXTDLGCTL, WM_COMMAND, WM_COMMAND};
  // The first two entries are placeholders: those messages carry window handles, which differ from
  // run to run, so the loop compares parameters only from index 2 on.
  const WPARAM params[] = {0, 0, IDC_VISIT_SITE, IDCANCEL};
  const INT_PTR results[] = {FALSE, FALSE, TRUE, TRUE};
  // Has to stop the test on a mismatch, because the lines below index four answers.
  ASSERT_EQ(g_answers.size(), 4u);
  EXPECT_NE(g_answers[0].wParam, 0u) << "the first control to take the focus";
  EXPECT_EQ(g_answers[0].lParam, 0);
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_answers[i].message, messages[i]);
    if (i >= 2) EXPECT_EQ(g_answers[i].wParam, params[i]) << "a button's command: its identifier, BN_CLICKED (0) above";
    EXPECT_EQ(g_answers[i].result, results[i]);
  }
  EXPECT_EQ(g_answers[1].lParam, TRUE) << "the focus goes to a control named by its handle";
  EXPECT_NE(g_answers[1].wParam, 0u) << "OK's handle";
}

// Scales to the nearest whole number, halves upwards, for values that are not negative. 13 units
// at a base unit of 6 over 4 make 19.5: (13 * 6 * 2 + 4) / 8 = 20, where plain division would give
// 19.
int MulDivRounded(int value, int numerator, int denominator) {
  return (value * numerator * 2 + denominator) / (2 * denominator);
}

TEST_F(AboutDialog, LayoutInPixelsFromTheDialogFontsBaseUnits) {
  ASSERT_EQ(RunAbout({Key(VK_RETURN)}), 1);
  ASSERT_EQ(host::testing::DialogLayouts().size(), 1u);
  const auto& layout = host::testing::DialogLayouts()[0];
  EXPECT_EQ(layout.caption, "The QuillbrookAnimator");
  EXPECT_FALSE(layout.centredOnScreen) << "with no owner it opens at the top-left corner";
  // The base units depend on the font in use, so the expected pixels are computed from the
  // reported ones; the bounds below keep absurd units from passing.
  int bx = layout.baseUnitX, by = layout.baseUnitY;
  ASSERT_GE(bx, 4);
  ASSERT_LE(bx, 12);
  ASSERT_GE(by, 8);
  ASSERT_LE(by, 24);
  EXPECT_EQ(layout.clientWidth, MulDivRounded(188, bx, 4));
  EXPECT_EQ(layout.clientHeight, MulDivRounded(106, by, 8));
  struct Place {
    int id;
    bool button;
    bool defaultButton;
    int x, y, cx, cy;
  };
  // Positions and sizes in dialog units, in the order of the layout's controls: OK, the text,
  // Visit Site. At base units of 6 and 13, OK's corner (36, 78) lands at pixel (54, 127).
  const Place places[] = {
      {1, true, true, 36, 78, 50, 14}, {0xFFFF, false, false, 13, 7, 167, 56}, {1000, true, false, 105, 78, 50, 14}};
  ASSERT_EQ(layout.controls.size(), 3u);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(layout.controls[i].text);
    const auto& control = layout.controls[i];
    EXPECT_EQ(control.id, places[i].id);
    EXPECT_EQ(control.button, places[i].button);
    EXPECT_EQ(control.defaultButton, places[i].defaultButton);
    EXPECT_EQ(control.rect.left, MulDivRounded(places[i].x, bx, 4));
    EXPECT_EQ(control.rect.top, MulDivRounded(places[i].y, by, 8));
    // The width is scaled by itself, not taken from two scaled edges. For the text at a base unit
    // of 6, left is 20 and width 251, so right is 271, while scaling the edge at 180 units would
    // give 270.
    EXPECT_EQ(control.rect.right - control.rect.left, MulDivRounded(places[i].cx, bx, 4));
    EXPECT_EQ(control.rect.bottom - control.rect.top, MulDivRounded(places[i].cy, by, 8));
  }
  // Side by side under the text: OK on the left.
  EXPECT_LT(layout.controls[0].rect.right, layout.controls[2].rect.left);
  // In the template the text ends at 7 + 56 = 63 units and the buttons start at 78.
  EXPECT_GT(layout.controls[0].rect.top, layout.controls[1].rect.bottom);
}

// Tries an identifier and a name without a template, then a null procedure. The empty answer list
// shows that the procedure was not called even once for the dialogs that could not be made.
TEST_F(AboutDialog, MissingTemplateOrProcedureFailsWithMinusOne) {
  static int moduleAnchor;
  HINSTANCE instance = (HINSTANCE)&moduleAnchor;
  g_answers.clear();
  EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(102), NULL, RecordingProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(instance, "ABOUT", NULL, RecordingProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), NULL, NULL, 0), -1);
  EXPECT_TRUE(g_answers.empty());
  EXPECT_FALSE(EndDialog((HWND)(INT_PTR)0x1234, 1)) << "not a dialog";
}

TEST_F(AboutDialog, VisitSiteHandsExactlyThePageAddressToTheBrowser) {
  ASSERT_EQ(RunAbout({Click(IDC_VISIT_SITE), Click(IDOK)}), 1);
  auto calls = testsupport::WaitForBrowserCalls(browser, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{QB_SITE_PAGE});
}

// The address is full of shell syntax, and each command in it would create the same planted file.
// One recorded argument equal to the address shows that nothing was split or expanded.
TEST_F(AboutDialog, ShellExecuteOpensAnyAddressAsOneArgumentWithoutAShell) {
  std::string planted = browser + "/planted";
  const std::string address = "http://x.example/a b;touch " + planted + " $(touch " + planted + ")`touch " + planted +
                              "`|touch " + planted + "&\"'\n*";
  INT_PTR result = (INT_PTR)ShellExecuteA(NULL, "open", address.c_str(), NULL, NULL, SW_SHOWNORMAL);
  EXPECT_GT(result, 32);
  // Waiting for the recorded call comes before the look for the planted file, so that the look
  // does not run ahead of the launch.
  auto calls = testsupport::WaitForBrowserCalls(browser, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{address});
  struct stat st;
  EXPECT_NE(stat(planted.c_str(), &st), 0) << "a character of the address ran as a command";
}

// ShellExecute reports success by a value above 32, so each failure must land in 0 to 32.
TEST_F(AboutDialog, ShellExecuteFailuresGiveThirtyTwoOrLess) {
  struct Case {
    const char* name;
    const char* verb;
    const char* file;
    bool browserOnPath;
  };
  const Case cases[] = {
      {"no browser to start", "open", QB_SITE_PAGE, false},
      {"a verb other than open", "print", QB_SITE_PAGE, true},
      {"no file", "open", nullptr, true},
      {"an empty file", "open", "", true},
      {"an address that xdg-open would read as an option", "open", "--help", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces PATH entirely, so no other browser can be found; TearDown puts the saved value
    // back.
    setenv("PATH", c.browserOnPath ? browser.c_str() : "/nonexistent", 1);
    INT_PTR result = (INT_PTR)ShellExecuteA(NULL, c.verb, c.file, NULL, NULL, SW_SHOWNORMAL);
    EXPECT_GE(result, 0);
    EXPECT_LE(result, 32);
  }
  EXPECT_TRUE(testsupport::RecordedBrowserCalls(browser).empty());
}

// The Enter is queued before the message box on purpose. If the box consumed it, the dialog run
// without input of its own would find the queue empty and give -1 instead of 1.
TEST_F(AboutDialog, HeadlessMessageBoxReturnsOkAtOnceAndLeavesDialogInputAlone) {
  host::testing::ClearMessageBoxCalls();
  host::testing::QueueDialogInput(Key(VK_RETURN));
  EXPECT_EQ(MessageBoxA(NULL, "corrupt header", "", MB_OK), IDOK);
  ASSERT_EQ(host::testing::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(host::testing::MessageBoxCalls()[0].text, "corrupt header");
  EXPECT_EQ(RunAbout({}), 1) << "the queued Enter was still there for the dialog";
}

}  // namespace
