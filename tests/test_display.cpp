// The display operations against the host DirectDraw: set-up in both variants, failures, retries, releases, present.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform/host/dc.h"
#include "platform/host/testing.h"
#include "tests/support/headless_display.h"

namespace {

using host::testing::CallCount;
using host::testing::DDOp;
using host::testing::DirectDrawCalls;
using host::testing::InjectResults;

// Drives the display functions against a host DirectDraw that logs its calls and can be told what
// to return, then checks the return codes, the global display pointers, the log and the pixels.
// The functions answer 0 for success and 3 for failure, and leave the detail in g_lastResult. A
// typical test calls InitDisplay, queues results for one operation, calls the function under test
// and reads the log. ResetDirectDraw clears the log between steps while the display stays usable;
// ResetSystemState starts over completely, so loops over display variants call it and make a new
// window each time.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    ASSERT_NE(window, nullptr);
  }
  // InitDisplay leaves its objects in globals, so they are cleared here too, for whatever test
  // runs next.
  void TearDown() override { testsupport::ResetSystemState(); }

  // The pixel at (x, y) of a surface, read through a lock.
  static BYTE PixelAt(LPDIRECTDRAWSURFACE surface, int x, int y) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(surface->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    // Rows lie lPitch bytes apart, which can be more than the width. With a pitch of 648, pixel
    // (3, 2) is at 2 * 648 + 3 = 1299.
    BYTE value = ((BYTE*)desc.lpSurface)[y * desc.lPitch + x];
    EXPECT_EQ(surface->Unlock(NULL), DD_OK);
    return value;
  }
  static SIZE SizeOf(LPDIRECTDRAWSURFACE surface) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    // Lock fills in the description, so the size comes from the surface itself and not from what
    // was asked for at its creation.
    EXPECT_EQ(surface->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    surface->Unlock(NULL);
    return {(LONG)desc.dwWidth, (LONG)desc.dwHeight};
  }

  // Tests that reset the system state in a loop replace this with a new window for each case.
  HWND window = NULL;
};

// What one value of flags must lead to: the driver argument, the cooperative level, whether the
// mode is set, and the description of the primary surface.
struct VariantCase {
  DWORD flags;
  uintptr_t driver;
  DWORD cooperative;
  bool modeSet;
  DWORD primaryFlags, primaryCaps;
};

TEST_F(DisplayTest, EachVariantMakesItsDeviceLevelModeAndSurfaces) {
  // The two bits act independently: bit 0 selects the exclusive full-screen set-up with a flip
  // chain, bit 1 the emulation-only driver. Flags 3 therefore expects the driver of row 2 with the
  // level, mode and surfaces of row 1.
  const VariantCase cases[] = {
      {0, 0, DDSCL_NORMAL, false, DDSD_CAPS, DDSCAPS_PRIMARYSURFACE},
      {1, 0, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true, DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
       DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX},
      {2, DDCREATE_EMULATIONONLY, DDSCL_NORMAL, false, DDSD_CAPS, DDSCAPS_PRIMARYSURFACE},
      {3, DDCREATE_EMULATIONONLY, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true, DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
       DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    // The log must hold this variant's calls alone, since the checks below count surfaces and
    // calls from the start.
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    // A windowed back buffer has exactly the size asked for, not the screen's.
    WORD width = c.flags & 1 ? 640 : 320, height = c.flags & 1 ? 480 : 200;
    ASSERT_EQ(InitDisplay(window, width, height, 8, c.flags), 0);
    const auto& log = DirectDrawCalls();
    EXPECT_EQ(log.driver, c.driver);
    EXPECT_EQ(log.cooperativeFlags, c.cooperative);
    EXPECT_EQ(log.cooperativeWindow, window);
    EXPECT_EQ(log.modeSet, c.modeSet);
    if (c.modeSet) {
      EXPECT_EQ(log.mode[0], 640u);
      EXPECT_EQ(log.mode[1], 480u);
      EXPECT_EQ(log.mode[2], 8u);
    }
    ASSERT_GE(log.surfaceDescs.size(), 1u);
    EXPECT_EQ(log.surfaceDescs[0].dwFlags, c.primaryFlags);
    EXPECT_EQ(log.surfaceDescs[0].ddsCaps.dwCaps, c.primaryCaps);
    if (c.flags & 1) {
      // One CreateSurface call makes the whole flip chain. The back buffer comes with it and is
      // fetched from the primary by GetAttachedSurface, so no second description is logged.
      EXPECT_EQ(log.surfaceDescs.size(), 1u);
      EXPECT_EQ(log.surfaceDescs[0].dwBackBufferCount, 1u);
      EXPECT_EQ(CallCount(DDOp::GetAttachedSurface), 1);
    } else {
      // The back buffer holds palette indices whatever the desktop's depth: 8-bit palette colour of its
      // own, in system memory. The primary gets a clipper for the window.
      ASSERT_EQ(log.surfaceDescs.size(), 2u);
      const DDSURFACEDESC& back = log.surfaceDescs[1];
      EXPECT_EQ(back.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT);
      EXPECT_EQ(back.ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
      EXPECT_EQ(back.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
      EXPECT_EQ(back.ddpfPixelFormat.dwFlags, DDPF_RGB | DDPF_PALETTEINDEXED8);
      EXPECT_EQ(back.ddpfPixelFormat.dwRGBBitCount, 8u);
      EXPECT_EQ(CallCount(DDOp::GetAttachedSurface), 0);
      EXPECT_EQ(CallCount(DDOp::CreateClipper), 1);
      EXPECT_EQ(CallCount(DDOp::SetHWnd), 1);
      EXPECT_EQ(CallCount(DDOp::SetClipper), 1);
      EXPECT_NE(lpDDClipper, nullptr);
    }
    // Both variants end with a usable back buffer in lpDDSBack, whichever way it was obtained.
    SIZE back = SizeOf(lpDDSBack);
    EXPECT_EQ(back.cx, width);
    EXPECT_EQ(back.cy, height);
    EXPECT_EQ(g_displayMode, c.flags);
    EXPECT_EQ(g_lastResult, DD_OK);
    EXPECT_NE(lpDDPal, nullptr);
  }
}

TEST_F(DisplayTest, InitialPaletteHoldsTheStaticColoursAndBlackBetween) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  PALETTEENTRY system[256];
  HDC screen = GetDC(NULL);
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
  ReleaseDC(NULL, screen);
  const PALETTEENTRY* shown = host::testing::ScreenPalette();
  for (int i = 0; i < 256; i++) {
    SCOPED_TRACE("entry " + std::to_string(i));
    // The system's colours are expected at 0 to 9 and 246 to 255, and zeros in the 236 entries
    // between. The comparison covers all four bytes, so peFlags has to match as well.
    PALETTEENTRY want = (i < 10 || i >= 246) ? system[i] : PALETTEENTRY{0, 0, 0, 0};
    EXPECT_EQ(memcmp(&shown[i], &want, sizeof want), 0);
  }
  // The static colours are not all black: entry 249 is pure red.
  EXPECT_EQ(shown[249].peRed, 255);
  EXPECT_EQ(shown[249].peGreen, 0);
}

TEST_F(DisplayTest, SizesAboveSixteenBitsKeepTheirLowBits) {
  DWORD width = 0x10000 + 640, height = 0x10000 + 480, bits = 0x10000 + 8;
  // The casts keep the low 16 bits: 0x10000 + 640 is 66176 and becomes 640.
  ASSERT_EQ(InitDisplay(window, (WORD)width, (WORD)height, (WORD)bits, kDisplayFullScreen), 0);
  EXPECT_EQ(DirectDrawCalls().mode[0], 640u);
  EXPECT_EQ(DirectDrawCalls().mode[1], 480u);
  EXPECT_EQ(DirectDrawCalls().mode[2], 8u);
  LPDIRECTDRAWSURFACE surface = NULL;
  // Different high parts, 0x10000 and 0x20000, are both dropped, which leaves 33 and 17.
  DWORD w = 0x10000 + 33, h = 0x20000 + 17;
  ASSERT_EQ(CreateOffscreenSurface((WORD)w, (WORD)h, 0, &surface), 0);
  EXPECT_EQ(DirectDrawCalls().surfaceDescs.back().dwWidth, 33u);
  EXPECT_EQ(DirectDrawCalls().surfaceDescs.back().dwHeight, 17u);
  EXPECT_EQ(ReleaseSurface(&surface), 0);
}

// One way for InitDisplay to fail: the operation that fails, the results its calls get in order,
// and whether lpDDSPrimary is already set by then.
struct FailingStep {
  const char* name;
  DDOp op;
  std::vector<HRESULT> results;  // kRealCall lets a call through
  DWORD flags;
  bool primaryMade;
};

TEST_F(DisplayTest, TheFirstFailingStepEndsInitDisplayWithItsResult) {
  using host::testing::kRealCall;
  const HRESULT failure = DDERR_GENERIC;
  // The clipper rows use flags 0 because only the windowed set-up makes one. The last row lets the
  // first CreateSurface, the primary, really happen and fails the second, the back buffer.
  const FailingStep steps[] = {
      {"device", DDOp::DirectDrawCreate, {failure}, 1, false},
      {"cooperative level", DDOp::SetCooperativeLevel, {failure}, 1, false},
      {"display mode", DDOp::SetDisplayMode, {failure}, 1, false},
      {"flip chain", DDOp::CreateSurface, {failure}, 1, false},
      {"back buffer of the chain", DDOp::GetAttachedSurface, {failure}, 1, true},
      {"palette", DDOp::CreatePalette, {failure}, 1, true},
      {"windowed primary", DDOp::CreateSurface, {failure}, 0, false},
      {"clipper", DDOp::CreateClipper, {failure}, 0, true},
      {"clipper's window", DDOp::SetHWnd, {failure}, 0, true},
      {"clipper on the primary", DDOp::SetClipper, {failure}, 0, true},
      {"windowed back buffer", DDOp::CreateSurface, {kRealCall, failure}, 0, true},
  };
  for (const FailingStep& s : steps) {
    SCOPED_TRACE(s.name);
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    InjectResults(s.op, s.results);
    // The return value only says that something failed; the HRESULT of the failing call is kept in
    // g_lastResult.
    EXPECT_EQ(InitDisplay(window, 640, 480, 8, s.flags), 3);
    EXPECT_EQ(g_lastResult, failure);
    // Nothing after the failing step is done, and nothing made before it is released.
    EXPECT_EQ(CallCount(DDOp::CreatePalette), s.op == DDOp::CreatePalette ? 1 : 0);
    // Setting the palette comes after creating it, so it is not reached in any row, the palette
    // row included.
    EXPECT_EQ(CallCount(DDOp::SetPalette), 0);
    EXPECT_EQ(CallCount(DDOp::Release), 0);
    EXPECT_EQ(lpDDSPrimary != NULL, s.primaryMade);
    // The device is the first thing made, so lpDD stays empty only when its own creation fails.
    EXPECT_EQ(lpDD != NULL, s.op != DDOp::DirectDrawCreate);
  }
}

TEST_F(DisplayTest, AFailingSetPaletteGoesUnnoticed) {
  InjectResults(DDOp::SetPalette, {DDERR_GENERIC});
  EXPECT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  // InitDisplay does not store the result of SetPalette, so g_lastResult still shows success. The
  // count below proves that the failing call was made, and made once.
  EXPECT_EQ(g_lastResult, DD_OK);
  EXPECT_EQ(CallCount(DDOp::SetPalette), 1);
}

struct OffscreenCase {
  const char* name;
  DWORD flags;
  // When the list is shorter than the number of calls, the remaining calls really happen. This is
  // how a case with one failure can succeed at its second attempt.
  std::vector<HRESULT> results;  // injected for the CreateSurface calls of CreateOffscreenSurface
  int calls;
  int result;
};

TEST_F(DisplayTest, OnlyOutOfMemoryLeadsToOneMoreAttemptInSystemMemory) {
  // In "both attempts fail", the first error moves the request to system memory, and the second
  // ends it with 3. A request that names system memory at the start has nowhere else to go, so it
  // gets one attempt even for an out-of-memory error.
  const OffscreenCase cases[] = {
      {"out of video memory", 0, {DDERR_OUTOFVIDEOMEMORY}, 2, 0},
      {"out of memory", 0, {E_OUTOFMEMORY}, 2, 0},
      {"both attempts fail", 0, {DDERR_OUTOFVIDEOMEMORY, E_OUTOFMEMORY}, 2, 3},
      {"another error", 0, {DDERR_INVALIDPARAMS}, 1, 3},
      {"system memory asked for", kSurfaceSystemMemory, {DDERR_OUTOFVIDEOMEMORY}, 1, 3},
      {"success", 0, {}, 1, 0},
      {"other flag bits mean nothing", 1 | 4 | 8, {}, 1, 0},
  };
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  for (const OffscreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log but keeps the display, so descs[0] below is this case's first attempt and
    // not the chain made by InitDisplay.
    host::testing::ResetDirectDraw();
    InjectResults(DDOp::CreateSurface, c.results);
    LPDIRECTDRAWSURFACE surface = NULL;
    EXPECT_EQ(CreateOffscreenSurface(100, 50, c.flags, &surface), c.result);
    const auto& descs = DirectDrawCalls().surfaceDescs;
    ASSERT_EQ((int)descs.size(), c.calls);
    DWORD first = DDSCAPS_OFFSCREENPLAIN | ((c.flags & kSurfaceSystemMemory) ? DDSCAPS_SYSTEMMEMORY : 0);
    EXPECT_EQ(descs[0].ddsCaps.dwCaps, first);
    // No pixel format is given in full-screen mode, so the surface takes that of the display mode.
    EXPECT_EQ(descs[0].dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH);
    EXPECT_EQ(descs[0].dwSize, sizeof(DDSURFACEDESC));
    if (c.calls == 2) EXPECT_EQ(descs[1].ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    // The caller's variable is set exactly when the call succeeds; after a failure it is still
    // NULL.
    EXPECT_EQ(c.result == 0, surface != NULL);
    // Also runs for the failed cases, as releasing an empty variable does nothing and succeeds.
    ReleaseSurface(&surface);
  }
}

TEST_F(DisplayTest, ASurfaceTooLargeForVideoMemoryLandsInSystemMemory) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  LPDIRECTDRAWSURFACE big[2] = {NULL, NULL};
  // At 8 bits a pixel each surface needs at least 3000 * 3000 = 9,000,000 bytes. The host's video
  // memory takes the first but not the second, so the fallback is reached here without an injected
  // result.
  for (LPDIRECTDRAWSURFACE& surface : big) ASSERT_EQ(CreateOffscreenSurface(3000, 3000, 0, &surface), 0);
  const auto& descs = DirectDrawCalls().surfaceDescs;
  ASSERT_EQ(descs.size(), 4u);  // the chain, the first big one, the second twice
  EXPECT_EQ(descs[3].ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  for (LPDIRECTDRAWSURFACE& surface : big) EXPECT_EQ(ReleaseSurface(&surface), 0);
}

// The results one operation returns in turn, how many calls they should cause, and what the
// wrapper returns in the end.
struct RetryCase {
  const char* name;
  std::vector<HRESULT> results;
  int calls;
  int result;
};

// Both FillSurface (Blt) and BlitToBack (BltFast) follow the same retry rule.
TEST_F(DisplayTest, FillAndBlitRetryABusyBlitterAndGiveUpOnALostSurface) {
  // Only DDERR_WASSTILLDRAWING leads to another call; any other result ends the loop. In "busy
  // then lost" the first result causes a second call, whose DDERR_SURFACELOST ends it with 3 after
  // 2 calls.
  const RetryCase cases[] = {
      {"busy three times", {DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DD_OK}, 4, 0},
      {"lost", {DDERR_SURFACELOST}, 1, 3},
      {"busy then lost", {DDERR_WASSTILLDRAWING, DDERR_SURFACELOST}, 2, 3},
      {"another error", {DDERR_INVALIDRECT}, 1, 3},
      {"done", {DD_OK}, 1, 0},
  };
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  LPDIRECTDRAWSURFACE source = NULL;
  ASSERT_EQ(CreateOffscreenSurface(10, 10, 0, &source), 0);
  RECT rect = {0, 0, 10, 10};
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::testing::ResetDirectDraw();
    InjectResults(DDOp::Blt, c.results);
    EXPECT_EQ(FillSurface(lpDDSBack, 5), c.result);
    EXPECT_EQ(CallCount(DDOp::Blt), c.calls);
    // Each list is exactly as long as the calls it causes, so its last entry is the result that
    // must remain.
    EXPECT_EQ(g_lastResult, c.results.back());

    // No reset is needed in between, because Blt and BltFast are counted separately.
    InjectResults(DDOp::BltFast, c.results);
    EXPECT_EQ(BlitToBack(3, 4, source, &rect, DDBLTFAST_WAIT), c.result);
    EXPECT_EQ(CallCount(DDOp::BltFast), c.calls);
    EXPECT_EQ(g_lastResult, c.results.back());
  }
  ReleaseSurface(&source);
}

TEST_F(DisplayTest, AnEmptySurfaceVariableIsRefusedWithoutACall) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  host::testing::ResetDirectDraw();
  RECT rect = {0, 0, 1, 1};
  EXPECT_EQ(FillSurface(NULL, 1), 3);
  EXPECT_EQ(BlitToBack(0, 0, NULL, &rect, DDBLTFAST_WAIT), 3);
  EXPECT_EQ(SetSourceColorKey(NULL, 1), 3);
  // Counts cannot be negative, so a sum of 0 means that none of the three was called.
  EXPECT_EQ(CallCount(DDOp::Blt) + CallCount(DDOp::BltFast) + CallCount(DDOp::SetColorKey), 0);
}

TEST_F(DisplayTest, ReleaseSurfaceKeepsASurfaceThatStillHasReferences) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  LPDIRECTDRAWSURFACE surface = NULL;
  ASSERT_EQ(CreateOffscreenSurface(8, 8, 0, &surface), 0);
  // Makes two references, so that the first release below cannot be the last.
  surface->AddRef();
  LPDIRECTDRAWSURFACE kept = surface;
  // One reference remains, which is reported as a failure, and the variable keeps its pointer so
  // that the caller can release again.
  EXPECT_EQ(ReleaseSurface(&surface), 3);
  EXPECT_EQ(surface, kept);
  // After a release g_lastResult holds the number of references left, not an HRESULT: 1 here, then
  // 0 once the surface is gone.
  EXPECT_EQ(g_lastResult, 1);
  EXPECT_EQ(ReleaseSurface(&surface), 0);
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(g_lastResult, 0);

  host::testing::ResetDirectDraw();
  // The variable was cleared by the last release, so a repeated call succeeds and does not reach
  // DirectDraw.
  EXPECT_EQ(ReleaseSurface(&surface), 0);
  EXPECT_EQ(CallCount(DDOp::Release), 0);
}

TEST_F(DisplayTest, ReleaseDisplayReleasesInReverseOrderOfCreation) {
  struct Case {
    DWORD flags;
    std::vector<std::string> order;
  };
  // In both variants the primary goes first and the device last. The windowed one adds its
  // separate back buffer, logged as offscreen, and its clipper.
  const Case cases[] = {
      {kDisplayFullScreen, {"primary", "palette", "device"}},
      {0, {"primary", "offscreen", "clipper", "palette", "device"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    ASSERT_EQ(InitDisplay(window, 640, 480, 8, c.flags), 0);
    // Remembered before the release so that the variable can be compared with it afterwards.
    LPDIRECTDRAWSURFACE back = lpDDSBack;
    // Clears the log so that releases lists only what ReleaseDisplay does.
    host::testing::ResetDirectDraw();
    EXPECT_EQ(ReleaseDisplay(), 0);
    const auto& releases = DirectDrawCalls().releases;
    ASSERT_EQ(releases.size(), c.order.size());
    for (size_t i = 0; i < releases.size(); i++) {
      EXPECT_EQ(releases[i].what, c.order[i]);
      EXPECT_EQ(releases[i].left, 0u);  // each was the last reference: nothing is left behind
    }
    EXPECT_EQ(lpDD, nullptr);
    EXPECT_EQ(lpDDSPrimary, nullptr);
    EXPECT_EQ(lpDDPal, nullptr);
    // The full-screen back buffer went with its chain; its variable still names it.
    EXPECT_EQ(lpDDSBack, (c.flags & kDisplayFullScreen) ? back : nullptr);
    // After a full-screen release the variable still holds the address of a surface that is gone.
    // It is emptied here so that nothing later goes through it.
    lpDDSBack = NULL;
  }
}

TEST_F(DisplayTest, FullScreenPresentFlipsTheBackBufferOntoTheScreen) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  // Different values in the two buffers show which one is visible: after the flip the screen must
  // be all 7 and the back buffer 3.
  ASSERT_EQ(FillSurface(lpDDSPrimary, 3), 0);
  ASSERT_EQ(FillSurface(lpDDSBack, 7), 0);
  // The number of presented frames is a running count, so only its growth is checked.
  int before = host::testing::PresentedFrames();
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(host::testing::PresentedFrames(), before + 1);
  EXPECT_EQ(CallCount(DDOp::Flip), 1);
  const auto& frame = host::testing::LastFrame();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  for (BYTE v : frame.indices) ASSERT_EQ(v, 7);
  // The back buffer now holds the frame that was visible before.
  EXPECT_EQ(PixelAt(lpDDSBack, 0, 0), 3);
  EXPECT_EQ(PixelAt(lpDDSBack, 639, 479), 3);

  // A lost surface ends the present at once. The count of 2 below is the successful flip above
  // plus this one.
  InjectResults(DDOp::Flip, {DDERR_SURFACELOST});
  EXPECT_EQ(PresentFrame(), 3);
  EXPECT_EQ(CallCount(DDOp::Flip), 2);  // no retry
  EXPECT_EQ(g_lastResult, DDERR_SURFACELOST);
}

// A captioned window whose client area is 320 x 240 at (x, y) of the desktop.
HWND MakeCaptionedWindow(int x, int y) {
  const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  RECT outer = {0, 0, 320, 240};
  // Grows the client rectangle by the frame and caption, so left and top become negative. Adding
  // them to x and y puts the client area's corner, not the frame's, at the wanted point. With a
  // frame 4 wide, x = 50 gives a window starting at 46 and 328 wide.
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "CAPTIONED";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "CAPTIONED", "captioned", style, x + outer.left, y + outer.top, outer.right - outer.left,
                         outer.bottom - outer.top, NULL, NULL, NULL, NULL);
}

// Windowed, the primary is the desktop: its clipper keeps a fill inside the window's client area,
// and the present copies the back buffer there, wherever the window stands.
TEST_F(DisplayTest, WindowedPresentCopiesIntoTheWindowsClientArea) {
  struct Case {
    const char* name;
    int x, y;  // the client area's corner on the 800 x 600 desktop
  };
  // In the second case the client area covers 700 to 1019 across and 500 to 739 down, so only 100
  // x 100 pixels of it lie on the desktop. The rest must be cut off without the fill or the
  // present failing.
  const Case cases[] = {{"inside the desktop", 50, 60}, {"partly off the desktop", 700, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ResetSystemState();
    HWND captioned = MakeCaptionedWindow(c.x, c.y);
    ASSERT_NE(captioned, nullptr);
    ASSERT_EQ(InitDisplay(captioned, 320, 240, 8, 0), 0);
    // Right and bottom edges are exclusive, as in a RECT: with x = 50 the last column inside is
    // 369.
    auto inside = [&](int x, int y) { return x >= c.x && x < c.x + 320 && y >= c.y && y < c.y + 240; };
    auto expectEverywhere = [&](BYTE in, BYTE out) {
      // Fetched again at each call, so the same check serves for the fill and for the present
      // after it. The frame is as large as the desktop, not the window.
      const auto& frame = host::testing::LastFrame();
      ASSERT_EQ(frame.width, 800);
      for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++)
          ASSERT_EQ(frame.indices[(size_t)y * frame.width + x], inside(x, y) ? in : out) << x << ", " << y;
    };
    // The primary is what the screen shows, so this fill is visible without a present.
    ASSERT_EQ(FillSurface(lpDDSPrimary, 9), 0);
    expectEverywhere(9, 0);

    // A value other than the 9 already in the window, so that the copy can be told from the
    // earlier fill.
    ASSERT_EQ(FillSurface(lpDDSBack, 4), 0);
    int before = host::testing::PresentedFrames();
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(host::testing::PresentedFrames(), before + 1);
    EXPECT_EQ(CallCount(DDOp::Flip), 0);
    expectEverywhere(4, 0);
    EXPECT_EQ(PixelAt(lpDDSBack, 0, 0), 4);  // the back buffer keeps its content
    ReleaseDisplay();
  }
}

// The windowed surfaces colour their device contexts by the display's palette, so that the text drawn
// on them and the copy into the window show the show's colours.
TEST_F(DisplayTest, WindowedSurfacesAreOfPaletteColourWithTheDisplaysPalette) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, 0), 0);
  PALETTEENTRY entries[256];
  // Red equals the index, so no two entries are alike and a shifted or partly copied palette is
  // noticed.
  for (int i = 0; i < 256; i++) entries[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
  ASSERT_EQ(SetPaletteEntries(entries), 0);
  LPDIRECTDRAWSURFACE text = NULL;
  // Flag 1 does not ask for system memory, yet the description below has it: windowed surfaces go
  // there with a palette format of their own.
  ASSERT_EQ(CreateOffscreenSurface(640, 480, 1, &text), 0);
  const DDSURFACEDESC& desc = DirectDrawCalls().surfaceDescs.back();
  EXPECT_TRUE(desc.dwFlags & DDSD_PIXELFORMAT);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
  EXPECT_EQ(desc.ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  // The text surface was made after the palette change and the back buffer before it; both must
  // show the new colours.
  for (LPDIRECTDRAWSURFACE surface : {text, lpDDSBack}) {
    HDC dc;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    const PALETTEENTRY* colours = host::FromHandle(dc)->palette;
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(memcmp(colours, entries, sizeof entries), 0);
    // A surface stays locked while its device context is out, so each is given back before the
    // next step.
    surface->ReleaseDC(dc);
  }
  EXPECT_EQ(ReleaseSurface(&text), 0);
}

TEST_F(DisplayTest, SetPaletteEntriesReplacesAllColoursTheFirstAndLastIncluded) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  PALETTEENTRY entries[256];
  // The ends differ from the usual black and white: entry 0 becomes (0, 255, 0) and entry 255
  // (255, 0, 127). A palette that kept its static colours would fail the comparison.
  for (int i = 0; i < 256; i++) entries[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
  host::testing::ResetDirectDraw();
  EXPECT_EQ(SetPaletteEntries(entries), 0);
  // One call must carry all 256 entries.
  EXPECT_EQ(CallCount(DDOp::SetEntries), 1);
  const PALETTEENTRY* shown = host::testing::ScreenPalette();
  EXPECT_EQ(memcmp(shown, entries, sizeof entries), 0);
  // The frame on the screen shows the new colours at once, without another present.
  EXPECT_EQ(memcmp(host::testing::LastFrame().palette, entries, sizeof entries), 0);

  InjectResults(DDOp::SetEntries, {DDERR_SURFACELOST});
  EXPECT_EQ(SetPaletteEntries(entries), 3);
  EXPECT_EQ(g_lastResult, DDERR_SURFACELOST);
}

TEST_F(DisplayTest, KeyedBlitSkipsExactlyTheKeyIndex) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  LPDIRECTDRAWSURFACE source = NULL;
  // One column for each possible index, so a single blit shows what happens to every value.
  ASSERT_EQ(CreateOffscreenSurface(256, 2, 0, &source), 0);
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(source->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 256; x++) ((BYTE*)desc.lpSurface)[y * desc.lPitch + x] = (BYTE)x;
  ASSERT_EQ(source->Unlock(NULL), DD_OK);
  RECT all = {0, 0, 256, 2};

  // Keys at both ends of the byte and in the middle of a sixteen-pixel run; a key above 255
  // matches no 8-bit pixel.
  struct Case {
    const char* name;
    DWORD key;
    DWORD flags;
    // With -1 no column matches, and the whole source must arrive.
    int skipped;  // the index left out, or -1
  };
  // The plain case has the key set on the surface but does not ask for it in the flags, so index
  // 194 is copied too. Key 300 must not be cut to a byte: that would give 300 - 256 = 44 and leave
  // out index 44.
  const Case cases[] = {{"keyed 194", 194, DDBLTFAST_SRCCOLORKEY, 194},
                        {"plain", 194, DDBLTFAST_WAIT, -1},
                        {"keyed 0", 0, DDBLTFAST_SRCCOLORKEY, 0},
                        {"keyed 255", 255, DDBLTFAST_SRCCOLORKEY, 255},
                        {"keyed 300", 300, DDBLTFAST_SRCCOLORKEY, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetSourceColorKey(source, c.key), 0);
    // The value left wherever the blit skips a pixel, renewed so that no earlier case shows
    // through.
    ASSERT_EQ(FillSurface(lpDDSBack, 7), 0);
    ASSERT_EQ(BlitToBack(100, 50, source, &all, c.flags), 0);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 256; x++) {
        // With key 194 the pixel at column 100 + 194 = 294 keeps the 7, and every other column
        // holds its own index.
        BYTE want = x == c.skipped ? 7 : (BYTE)x;
        ASSERT_EQ(PixelAt(lpDDSBack, 100 + x, 50 + y), want) << "x " << x;
      }
    // Columns 99 and 356 lie just outside the copied range, 100 to 355, and must be untouched.
    EXPECT_EQ(PixelAt(lpDDSBack, 99, 50), 7);
    EXPECT_EQ(PixelAt(lpDDSBack, 356, 51), 7);
  }
  ReleaseSurface(&source);
}

TEST_F(DisplayTest, ABlitThatDoesNotFitIsRefusedAndNothingIsDrawn) {
  ASSERT_EQ(InitDisplay(window, 640, 480, 8, kDisplayFullScreen), 0);
  LPDIRECTDRAWSURFACE source = NULL;
  ASSERT_EQ(CreateOffscreenSurface(100, 100, 0, &source), 0);
  // With every source pixel 1 and the back buffer cleared to 0, the sum of the back buffer is the
  // number of pixels drawn.
  ASSERT_EQ(FillSurface(source, 1), 0);
  struct Case {
    LONG x, y;
    RECT rect;
    HRESULT result;
  };
  // At (540, 380) the blit ends exactly at 640 and 480, which is allowed; one pixel further either
  // way is refused, not clipped. The later rows test negative positions, a source rectangle beyond
  // the 100 x 100 surface, and an empty one whose left and right are both 5.
  const Case cases[] = {
      {540, 380, {0, 0, 100, 100}, DD_OK},
      {541, 380, {0, 0, 100, 100}, DDERR_INVALIDRECT},
      {540, 381, {0, 0, 100, 100}, DDERR_INVALIDRECT},
      {-1, 0, {0, 0, 100, 100}, DDERR_INVALIDRECT},
      {0, -1, {0, 0, 10, 10}, DDERR_INVALIDRECT},
      {0, 0, {0, 0, 101, 10}, DDERR_INVALIDRECT},
      {0, 0, {-1, 0, 10, 10}, DDERR_INVALIDRECT},
      {0, 0, {5, 5, 5, 10}, DDERR_INVALIDRECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_EQ(FillSurface(lpDDSBack, 0), 0);
    RECT rect = c.rect;
    EXPECT_EQ(BlitToBack(c.x, c.y, source, &rect, DDBLTFAST_WAIT), c.result == DD_OK ? 0 : 3);
    EXPECT_EQ(g_lastResult, c.result);
    int drawn = 0;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(lpDDSBack->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) drawn += ((BYTE*)desc.lpSurface)[y * desc.lPitch + x];
    lpDDSBack->Unlock(NULL);
    // A success adds up to 100 * 100 = 10,000. A refusal must leave 0, which shows that no part
    // was drawn before the error.
    EXPECT_EQ(drawn, c.result == DD_OK ? 100 * 100 : 0);
  }
  ReleaseSurface(&source);
}

}  // namespace
