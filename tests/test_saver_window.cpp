// The saver window: its class and window in both variants, the input rules, and the main loop on the headless screen.
#include <gtest/gtest.h>

#include "app/saver_window.h"
#include "platform/host/host.h"
#include "platform/host/testing.h"
#include "tests/support/headless_display.h"

namespace {

using host::testing::PostInput;

const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

class SaverWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetSystemState(); }
  void TearDown() override { testsupport::ResetSystemState(); }

  // Takes every close request out of the queue; tells whether there was one.
  static bool CloseRequested() {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, NULL, WM_CLOSE, WM_CLOSE, PM_REMOVE)) any = true;
    return any;
  }
  // A window and a full-screen display with the scene's two surfaces, as after the start-up.
  void BringUpRun(bool activate = true) {
    host::testing::SetActivateOnCreate(activate);
    ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
    ASSERT_EQ(InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen), 0);
    ASSERT_EQ(CreateOffscreenSurface(32, 32, 1, &lpImage1), 0);
    ASSERT_EQ(CreateOffscreenSurface(640, 480, 1, &lpText1), 0);
  }
};

TEST_F(SaverWindowTest, ClassAndWindowOfBothVariants) {
  struct Case {
    BOOL fullScreen;
    DWORD style;
    RECT windowRect;
    int width, height;
  };
  const Case cases[] = {{TRUE, WS_POPUP | WS_VISIBLE, {0, 0, 640, 480}, 640, 480},
                        {FALSE, kWindowedStyle, {-4, -23, 644, 484}, 648, 507}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullScreen ? "full screen" : "windowed");
    testsupport::ResetSystemState();
    HINSTANCE instance = (HINSTANCE)&c;
    ASSERT_EQ(CreateSaverWindow(instance, c.fullScreen), 1);
    ASSERT_NE(g_saverWindow, nullptr);
    WNDCLASSA wc;
    ASSERT_TRUE(host::testing::GetRegisteredClass("DEB", &wc));
    EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(wc.lpfnWndProc, &SaverWndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hInstance, instance);
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hbrBackground, (HBRUSH)GetStockObject(BLACK_BRUSH));
    auto info = host::testing::GetWindowInfo(g_saverWindow);
    EXPECT_EQ(info.className, "DEB");
    EXPECT_EQ(info.title, "QuillbrookAnimator");
    EXPECT_EQ(info.exStyle, WS_EX_TOPMOST);
    EXPECT_EQ(info.style, c.style);
    // At the top-left corner; windowed, the window takes the adjusted rectangle's size, so that its
    // client area is 640 x 480.
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    RECT client;
    ASSERT_TRUE(host::ClientRectOnScreen(g_saverWindow, &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    EXPECT_EQ(g_windowRect.left, c.windowRect.left);
    EXPECT_EQ(g_windowRect.top, c.windowRect.top);
    EXPECT_EQ(g_windowRect.right, c.windowRect.right);
    EXPECT_EQ(g_windowRect.bottom, c.windowRect.bottom);
    // The window is activated while it is being made.
    EXPECT_NE(g_active, 0u);
  }
}

TEST_F(SaverWindowTest, ActivationSetsActiveToItsWordAndLosingItChangesNothing) {
  host::testing::SetActivateOnCreate(false);
  ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
  EXPECT_EQ(g_active, 0u);
  struct Step {
    UINT message;
    WPARAM wParam;
    DWORD active;
  };
  const Step steps[] = {
      {WM_ACTIVATE, WA_INACTIVE, 0},    {WM_NCACTIVATE, 0x10000, 0},  // low word zero
      {WM_ACTIVATE, WA_CLICKACTIVE, 2}, {WM_ACTIVATEAPP, FALSE, 2},  {WM_ACTIVATE, 0x10000 | WA_ACTIVE, 0x10001},
      {WM_NCACTIVATE, TRUE, 1},
  };
  for (const Step& s : steps) {
    SaverWndProc(g_saverWindow, s.message, s.wParam, 0);
    EXPECT_EQ(g_active, s.active) << "message " << s.message << " wParam " << s.wParam;
  }
}

struct MoveCase {
  const char* name;
  DWORD firstFrameDone;
  std::vector<POINT> moves;
  bool ends;
};

TEST_F(SaverWindowTest, AJumpOfMoreThanTenPixelsOnEitherAxisEndsTheShow) {
  std::vector<POINT> slow;
  for (LONG i = 0; i <= 639; i += 7) slow.push_back({i, (i * 3) / 4});
  const MoveCase cases[] = {
      {"10 right", 1, {{100, 100}, {110, 100}}, false},
      {"11 right", 1, {{100, 100}, {111, 100}}, true},
      {"10 left", 1, {{100, 100}, {90, 100}}, false},
      {"11 left", 1, {{100, 100}, {89, 100}}, true},
      {"10 down", 1, {{100, 100}, {100, 110}}, false},
      {"11 down", 1, {{100, 100}, {100, 111}}, true},
      {"11 up", 1, {{100, 100}, {100, 89}}, true},
      {"10 by 10 diagonal", 1, {{100, 100}, {110, 110}, {100, 100}}, false},
      {"slowly across the screen", 1, slow, false},
      {"first move after the first frame is measured from the corner", 1, {{11, 0}}, true},
      {"first move after the first frame near the corner", 1, {{10, 10}}, false},
      {"large moves before the first frame", 0, {{300, 300}, {10, 470}, {639, 0}}, false},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ResetSystemState();
    ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
    g_firstFrameDone = c.firstFrameDone;
    // Each case's first move is the reference, except where the corner is.
    bool fromCorner = c.moves.size() == 1;
    for (size_t i = 0; i < c.moves.size(); i++) {
      if (i == 0 && !fromCorner) {
        g_mouseRefX = c.moves[0].x;
        g_mouseRefY = c.moves[0].y;
      }
      SaverWndProc(g_saverWindow, WM_MOUSEMOVE, 0, MAKELPARAM((WORD)c.moves[i].x, (WORD)c.moves[i].y));
    }
    EXPECT_EQ(CloseRequested(), c.ends);
    EXPECT_EQ(g_mouseRefX, c.moves.back().x);
    EXPECT_EQ(g_mouseRefY, c.moves.back().y);
  }
}

struct InputCase {
  const char* name;
  std::vector<MSG> messages;  // hwnd filled in by the test
  bool ends;
};

MSG Message(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  MSG m = {};
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  return m;
}

// Each case runs the real loop: input ends the show before the first frame, or frames run to a limit.
TEST_F(SaverWindowTest, KeysTheLeftButtonAndSystemCommandsEndTheShowOtherButtonsDoNot) {
  const LPARAM alt = (LPARAM)1 << 29;
  const InputCase cases[] = {
      {"key", {Message(WM_KEYDOWN, 'A', 1)}, true},
      {"shift key", {Message(WM_KEYDOWN, VK_SHIFT, 1)}, true},
      {"left button down", {Message(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5))}, true},
      {"left button up", {Message(WM_LBUTTONUP, 0, MAKELPARAM(5, 5))}, true},
      {"system command close", {Message(WM_SYSCOMMAND, SC_CLOSE)}, true},
      {"system command menu", {Message(WM_SYSCOMMAND, SC_KEYMENU)}, true},
      {"any system command", {Message(WM_SYSCOMMAND, 0xF140)}, true},
      {"Alt+F4", {Message(WM_SYSKEYDOWN, VK_F4, alt | 1)}, true},
      {"right button", {Message(WM_RBUTTONDOWN, MK_RBUTTON), Message(WM_RBUTTONUP)}, false},
      {"middle button", {Message(WM_MBUTTONDOWN, MK_MBUTTON), Message(WM_MBUTTONUP)}, false},
      {"Alt+X", {Message(WM_SYSKEYDOWN, 'X', alt | 1), Message(WM_SYSKEYUP, 'X', alt | 1)}, false},
      {"Alt tapped alone", {Message(WM_SYSKEYDOWN, VK_MENU, alt | 1), Message(WM_SYSKEYUP, VK_MENU, alt | 1)}, false},
      {"key release alone", {Message(WM_KEYUP, 'A', 1)}, false},
      {"timer", {Message(WM_TIMER, 0)}, false},
  };
  const int limit = 3;
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ResetSystemState();
    BringUpRun();
    host::testing::SetFrameLimit(limit);
    for (const MSG& m : c.messages) PostInput(m.message, m.wParam, m.lParam);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(host::testing::PresentedFrames(), c.ends ? 0 : limit);
    EXPECT_FALSE(host::testing::GetWindowInfo(g_saverWindow).exists);
  }
}

TEST_F(SaverWindowTest, AltKeyReleaseGetsNoDefaultProcessing) {
  ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
  const LPARAM alt = ((LPARAM)1 << 29) | 1;
  SaverWndProc(g_saverWindow, WM_SYSKEYDOWN, VK_MENU, alt);
  EXPECT_EQ(SaverWndProc(g_saverWindow, WM_SYSKEYUP, VK_MENU, alt), 0);
  EXPECT_FALSE(CloseRequested());
  // Given to the default processing, the same release would have opened the window menu: a system command.
  SaverWndProc(g_saverWindow, WM_SYSKEYDOWN, VK_MENU, alt);
  DefWindowProcA(g_saverWindow, WM_SYSKEYUP, VK_MENU, alt);
  EXPECT_TRUE(CloseRequested());
}

TEST_F(SaverWindowTest, MovementCountsOnlyAfterTheFirstFrame) {
  struct Case {
    const char* name;
    int afterFrame;  // the moves are posted after this frame; 0: before the loop starts
    std::vector<POINT> moves;
    int frames;  // frames presented when the loop ends (the limit is 4)
  };
  const Case cases[] = {
      {"jumps before the first frame", 0, {{300, 300}, {20, 400}}, 4},
      {"first move after the first frame, far from the corner", 1, {{100, 100}}, 1},
      {"first move after the first frame, near the corner", 1, {{8, 9}}, 4},
      {"11 pixels after a move", 2, {{6, 6}, {17, 6}}, 2},
      {"10 pixels after a move", 2, {{6, 6}, {16, 16}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ResetSystemState();
    BringUpRun();
    host::testing::SetFrameLimit(4);
    auto post = [&] {
      for (POINT p : c.moves) PostInput(WM_MOUSEMOVE, 0, MAKELPARAM((WORD)p.x, (WORD)p.y));
    };
    if (c.afterFrame == 0) post();
    host::testing::SetPresentObserver([&](int frame) {
      if (frame == c.afterFrame) post();
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(host::testing::PresentedFrames(), c.frames);
  }
}

TEST_F(SaverWindowTest, DeactivationDoesNotStopTheDrawing) {
  BringUpRun();
  host::testing::SetFrameLimit(6);
  host::testing::SetPresentObserver([](int frame) {
    if (frame != 2) return;
    PostMessageA(g_saverWindow, WM_NCACTIVATE, FALSE, 0);
    PostMessageA(g_saverWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    PostMessageA(g_saverWindow, WM_ACTIVATEAPP, FALSE, 0);
  });
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(host::testing::PresentedFrames(), 6);
  EXPECT_NE(g_active, 0u);
}

TEST_F(SaverWindowTest, BeforeActivationNothingIsDrawnAndTheTimerWakesTheLoop) {
  BringUpRun(false);
  host::testing::SetFrameLimit(3);
  int timers = 0;
  UINT period = 0;
  host::testing::SetDispatchObserver([&](const MSG& m) {
    if (m.message != WM_TIMER) return;
    period = host::testing::TimerPeriod(g_saverWindow, 0);
    EXPECT_EQ(m.wParam, 0u);
    if (timers >= 3) return;
    EXPECT_EQ(host::testing::PresentedFrames(), 0);
    // After three wake-ups the window is activated, and then frames run.
    if (++timers == 3) PostMessageA(g_saverWindow, WM_ACTIVATEAPP, TRUE, 0);
  });
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(timers, 3);
  EXPECT_EQ(period, 100u);
  EXPECT_GE(host::testing::WaitCount(), 3);
  EXPECT_EQ(host::testing::PresentedFrames(), 3);
}

TEST_F(SaverWindowTest, TheLoopHidesTheCursorAndEndsByReleasingSceneAndDisplay) {
  BringUpRun();
  host::testing::SetFrameLimit(2);
  bool hidden = true;
  host::testing::SetPresentObserver([&](int) { hidden = hidden && !host::testing::CursorVisible(); });
  // A move over the window asks for the cursor; the window gives it no image.
  SetCursor((HCURSOR)&hidden);
  EXPECT_TRUE(host::testing::CursorVisible());
  SaverWndProc(g_saverWindow, WM_SETCURSOR, (WPARAM)g_saverWindow, 1);
  EXPECT_FALSE(host::testing::CursorVisible());
  SetCursor((HCURSOR)&hidden);  // the loop hides it itself before the first frame
  host::testing::ResetDirectDraw();
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(g_firstFrameDone, 1u);
  EXPECT_EQ(lpImage1, nullptr);
  EXPECT_EQ(lpText1, nullptr);
  EXPECT_EQ(lpDD, nullptr);
  EXPECT_EQ(lpDDSPrimary, nullptr);
  const auto& releases = host::testing::DirectDrawCalls().releases;
  ASSERT_EQ(releases.size(), 5u);
  const char* order[] = {"offscreen", "offscreen", "primary", "palette", "device"};
  for (size_t i = 0; i < releases.size(); i++) EXPECT_EQ(releases[i].what, order[i]);
  lpDDSBack = NULL;
}

TEST_F(SaverWindowTest, CloseRequestsStillQueuedAfterTheCloseHaveNoEffect) {
  BringUpRun();
  int closes = 0;
  host::testing::SetDispatchObserver([&](const MSG& m) {
    if (m.message == WM_CLOSE) closes++;
  });
  PostInput(WM_KEYDOWN, 'A', 1);
  PostInput(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostInput(WM_KEYDOWN, 'B', 1);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(closes, 3);  // the later two reach no window
  EXPECT_EQ(host::testing::PresentedFrames(), 0);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  lpDDSBack = NULL;
}

}  // namespace
