// The host DirectDraw stand-in itself: what the system relies on in each call beyond the display operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/host/dc.h"
#include "platform/host/testing.h"
#include "tests/support/headless_display.h"

namespace {

// Drives the host's DirectDraw through its own calls and checks return codes, surface bytes and
// the frames shown. The fixture resets the system state, makes a window, creates the object, takes
// the exclusive full-screen level and then sets 640 by 480 at 8 bits; the order matters, because a
// mode or a flip chain is refused without that level. Tests get surfaces from Offscreen or
// FlipChain, reach their bytes between Locked and Unlock, and release them before TearDown drops
// the object. The last two tests do without the fixture: one needs the lower level, the other just
// a screen device context.
class HostDirectDrawTest : public ::testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test's body but still run TearDown, so dd can be
  // null there.
  void SetUp() override {
    testsupport::ResetSystemState();
    window = testsupport::MakePlainWindow();
    ASSERT_EQ(DirectDrawCreate(NULL, &dd, NULL), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  }
  void TearDown() override {
    if (dd) dd->Release();
    testsupport::ResetSystemState();
  }
  // The caller owns the surface and must release it. ASSERT_EQ needs a function that returns void,
  // so a failed creation is only recorded here and null comes back.
  LPDIRECTDRAWSURFACE Offscreen(DWORD width, DWORD height) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    LPDIRECTDRAWSURFACE s = NULL;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, NULL), DD_OK);
    return s;
  }
  // A fatal failure leaves this function and not the test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. They release the front alone, since the back buffer belongs to the
  // chain.
  void FlipChain(LPDIRECTDRAWSURFACE* front, LPDIRECTDRAWSURFACE* back) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    ASSERT_EQ(dd->CreateSurface(&desc, front, NULL), DD_OK);
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    ASSERT_EQ((*front)->GetAttachedSurface(&caps, back), DD_OK);
  }
  // Leaves the surface locked: the caller reads lpSurface and lPitch from the result and has to
  // unlock before the next lock, blit or flip. A null rectangle locks the whole surface.
  static DDSURFACEDESC Locked(LPDIRECTDRAWSURFACE s, LPRECT rect = NULL) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(rect, &desc, DDLOCK_WAIT, NULL), DD_OK);
    return desc;
  }

  HWND window = NULL;
  LPDIRECTDRAW dd = NULL;
};

TEST_F(HostDirectDrawTest, PitchIsAlwaysLargerThanTheWidth) {
  // The widths sit on and beside a multiple of sixteen, where a pitch that was merely rounded up
  // would equal the width. With the pitch larger in each case, code that steps rows by the width
  // goes wrong at once.
  for (DWORD width : {1u, 15u, 16u, 17u, 640u}) {
    SCOPED_TRACE("width " + std::to_string(width));
    LPDIRECTDRAWSURFACE s = Offscreen(width, 3);
    DDSURFACEDESC desc = Locked(s);
    EXPECT_GT(desc.lPitch, (LONG)width);
    EXPECT_EQ(desc.dwWidth, width);
    EXPECT_EQ(desc.dwHeight, 3u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
    EXPECT_EQ(s->Unlock(NULL), DD_OK);
    EXPECT_EQ(s->Release(), 0u);
  }
}

TEST_F(HostDirectDrawTest, LockWithARectanglePointsAtItsCornerAndUnlocksMustBalance) {
  LPDIRECTDRAWSURFACE s = Offscreen(64, 32);
  DDSURFACEDESC whole = Locked(s);
  BYTE* origin = (BYTE*)whole.lpSurface;
  // A second lock while the first stands is refused, as the real call does.
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(s->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(whole.lpSurface), DD_OK);
  // The lock's pointer is that of the left top corner, so row 7, column 5 lies 7 pitches and 5
  // bytes past the origin. The pitch stays that of the whole surface. The comparison also needs
  // the memory to stay in place from one lock to the next.
  RECT corner = {5, 7, 20, 30};
  DDSURFACEDESC part = Locked(s, &corner);
  EXPECT_EQ((BYTE*)part.lpSurface, origin + 7 * whole.lPitch + 5);
  EXPECT_EQ(part.lPitch, whole.lPitch);
  EXPECT_EQ(s->Unlock(part.lpSurface), DD_OK);
  // An unlock without its lock is an error, as is a rectangle outside the surface.
  EXPECT_EQ(s->Unlock(NULL), DDERR_NOTLOCKED);
  // The right edge is exclusive and may be at most 64, so 65 is one column too many although the
  // left edge lies inside.
  RECT outside = {60, 0, 65, 1};
  EXPECT_EQ(s->Lock(&outside, &desc, DDLOCK_WAIT, NULL), DDERR_INVALIDPARAMS);
  // The caller has to fill in the structure's size before the call; a zero is refused even when
  // the surface is free.
  desc.dwSize = 0;
  EXPECT_EQ(s->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DDERR_INVALIDPARAMS);
  s->Release();
}

TEST_F(HostDirectDrawTest, ALockedSurfaceIsNeitherBlittedNorFlipped) {
  LPDIRECTDRAWSURFACE front = NULL, back = NULL;
  ASSERT_NO_FATAL_FAILURE(FlipChain(&front, &back));
  LPDIRECTDRAWSURFACE source = Offscreen(8, 8);
  // Only the back buffer is locked. The source stays free, so the refusal of BltFast comes from
  // its destination, and Flip is refused although it is called on the front.
  DDSURFACEDESC locked = Locked(back);
  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  EXPECT_EQ(back->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_SURFACEBUSY);
  EXPECT_EQ(back->BltFast(0, 0, source, NULL, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
  EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  EXPECT_EQ(back->Unlock(locked.lpSurface), DD_OK);
  EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
  // The front is the surface to flip; the back buffer refuses even with no lock standing.
  EXPECT_EQ(back->Flip(NULL, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  source->Release();
  EXPECT_EQ(front->Release(), 0u);  // the back buffer goes with it
}

TEST_F(HostDirectDrawTest, DeviceContextIsAViewOntoTheSurfaceWithTheScreenPalette) {
  LPDIRECTDRAWSURFACE s = Offscreen(100, 40);
  HDC handle = NULL;
  ASSERT_EQ(s->GetDC(&handle), DD_OK);
  // The handle leads to the host's own structure, whose size, pitch, palette and pixels can be
  // read directly.
  host::DeviceContext* dc = host::FromHandle(handle);
  EXPECT_EQ(dc->width, 100);
  EXPECT_EQ(dc->height, 40);
  EXPECT_GT(dc->pitch, 100);
  EXPECT_EQ(dc->palette, host::testing::ScreenPalette());
  // Written at row 2, column 3 through the context and read back below through a lock at the same
  // place: both must reach the same memory, not a copy.
  dc->pixels[2 * dc->pitch + 3] = 77;
  HDC second = NULL;
  EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  // A context that is out counts as a use of the surface, so a lock has to wait until ReleaseDC.
  EXPECT_EQ(s->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->ReleaseDC(handle), DD_OK);
  EXPECT_EQ(s->ReleaseDC(handle), DDERR_NODC);
  desc = Locked(s);
  EXPECT_EQ(((BYTE*)desc.lpSurface)[2 * desc.lPitch + 3], 77);
  s->Unlock(NULL);
  s->Release();
}

// Keyed BltFast over every kind of row: shorter than, equal to and longer than a sixteen-pixel run, with
// a part-run at the end; one key index and ranges, one reaching past 255 and one taking every index.
TEST_F(HostDirectDrawTest, KeyedBltFastLeavesOutTheKeyAtEveryWidth) {
  // Without DDCKEY_COLORSPACE the low value alone is the key, so 255 with a high of 77 leaves out
  // just 255. With it both ends count, and a range of 250 to 300 ends in effect at 255, the last
  // index there is.
  const struct {
    const char* name;
    DWORD flags, low, high;
    int skipFrom, skipTo;  // the indices left out
  } keys[] = {
      {"index 0", DDCKEY_SRCBLT, 0, 0, 0, 0},
      {"index 255", DDCKEY_SRCBLT, 255, 77, 255, 255},
      {"range 10 to 20", DDCKEY_SRCBLT | DDCKEY_COLORSPACE, 10, 20, 10, 20},
      {"range 250 to 300", DDCKEY_SRCBLT | DDCKEY_COLORSPACE, 250, 300, 250, 255},
      {"every index", DDCKEY_SRCBLT | DDCKEY_COLORSPACE, 0, 255, 0, 255},
  };
  const int background = 99;
  // The widest source, 255, ends at column 257 when placed at column 2, so it still fits the 300
  // columns of the destination.
  for (DWORD width : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 255u})
    for (const auto& key : keys) {
      SCOPED_TRACE(std::to_string(width) + " wide, key " + key.name);
      LPDIRECTDRAWSURFACE source = Offscreen(width, 3);
      LPDIRECTDRAWSURFACE dest = Offscreen(300, 6);
      DDSURFACEDESC in = Locked(source);
      for (DWORD y = 0; y < 3; y++)
        for (DWORD x = 0; x < width; x++) ((BYTE*)in.lpSurface)[y * in.lPitch + x] = (BYTE)(x * 7 + y * 13);
      // Both surfaces must be unlocked before the copy, which is refused while its destination is
      // locked.
      source->Unlock(NULL);
      DDSURFACEDESC out = Locked(dest);
      for (int y = 0; y < 6; y++) memset((BYTE*)out.lpSurface + y * out.lPitch, background, 300);
      dest->Unlock(NULL);
      DDCOLORKEY colorKey = {key.low, key.high};
      ASSERT_EQ(source->SetColorKey(key.flags, &colorKey), DD_OK);
      ASSERT_EQ(dest->BltFast(2, 1, source, NULL, DDBLTFAST_SRCCOLORKEY), DD_OK);
      out = Locked(dest);
      for (int y = 0; y < 6; y++)
        for (int x = 0; x < 300; x++) {
          // Pixels outside the copied rectangle and pixels with a key index both keep the
          // background. One pixel wide with key 0, the source rows hold 0, 13 and 26: the 0 is
          // left out, so 99 stays at row 1, while 13 and 26 arrive in rows 2 and 3.
          int want = background;
          if (y >= 1 && y < 4 && x >= 2 && x < 2 + (int)width) {
            // The cast wraps as the source's bytes did: source column 37 of row 0 gives 259,
            // stored as 3.
            int v = (BYTE)((x - 2) * 7 + (y - 1) * 13);
            if (v < key.skipFrom || v > key.skipTo) want = v;
          }
          ASSERT_EQ(((BYTE*)out.lpSurface)[y * out.lPitch + x], want) << x << "," << y;
        }
      dest->Unlock(NULL);
      source->Release();
      dest->Release();
    }
}

// Within one surface a keyed copy goes a pixel at a time in reading order (bottom up when it moves
// down), so a copy to the right along its own row repeats the pixels it has just written.
TEST_F(HostDirectDrawTest, KeyedBltFastWithinOneSurfaceGoesAPixelAtATime) {
  LPDIRECTDRAWSURFACE s = Offscreen(40, 3);
  DDSURFACEDESC desc = Locked(s);
  BYTE* p = (BYTE*)desc.lpSurface;
  // Row 0 holds 1 to 5, row 1 holds 11 to 15 and row 2 holds 21 to 25, so the key 3 occurs in row
  // 0 alone and each value tells which row it came from.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 40; x++) p[y * desc.lPitch + x] = (BYTE)(1 + x % 5 + 10 * y);
  s->Unlock(NULL);
  DDCOLORKEY key = {3, 3};
  ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // Twenty columns of rows 0 and 1 go to rows 1 and 2, so row 1 is both read and written.
  RECT from = {0, 0, 20, 2};
  ASSERT_EQ(s->BltFast(2, 1, s, &from, DDBLTFAST_SRCCOLORKEY), DD_OK);
  // Row 1 takes row 0 first, then row 0 is copied onto itself two to the right: every pixel two back.
  std::vector<std::vector<BYTE>> want(3, std::vector<BYTE>(40));
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 40; x++) want[y][x] = (BYTE)(1 + x % 5 + 10 * y);
  // Row 1 goes to row 2 before row 0 overwrites it, so row 2 receives 11 at column 2 and not a
  // value from row 0. Row 1 then takes 1 at column 2, but keeps its 15 at column 4, because the
  // pixel two back in row 0 is the key. Top down, row 0's values would run on into row 2.
  for (int row = 1; row >= 0; row--)
    for (int x = 0; x < 20; x++) {
      BYTE v = want[row][x];
      if (v != 3) want[row + 1][x + 2] = v;
    }
  desc = Locked(s);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 40; x++) EXPECT_EQ(((BYTE*)desc.lpSurface)[y * desc.lPitch + x], want[y][x]) << x << "," << y;
  s->Unlock(NULL);
  s->Release();
}

// A colour fill covers its rectangle and nothing else of the picture, whether it is the whole surface or
// part, at every width a row's fill takes its own way for (short rows are stored a vector at a time).
TEST_F(HostDirectDrawTest, ColourFillCoversItsRectangle) {
  for (LONG width : {6, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128, 129, 200}) {
    SCOPED_TRACE(std::to_string(width) + " wide");
    LPDIRECTDRAWSURFACE s = Offscreen(240, 6);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 5;
    ASSERT_EQ(s->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    // Right and bottom are exclusive: a width of 6 covers columns 3 to 8 of rows 2 and 3. The odd
    // left edge starts the fill off any sixteen-byte step from the row's start.
    RECT part = {3, 2, 3 + width, 4};
    fx.dwFillColor = 7;
    ASSERT_EQ(s->Blt(&part, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    DDSURFACEDESC desc = Locked(s);
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 240; x++) {
        bool inside = x >= 3 && x < 3 + width && y >= 2 && y < 4;
        ASSERT_EQ(((BYTE*)desc.lpSurface)[y * desc.lPitch + x], inside ? 7 : 5) << x << "," << y;
      }
    s->Unlock(NULL);
    s->Release();
  }
}

// A whole fill leaves only its index whatever was drawn since the last one, on the surface drawn on
// and on the other buffer of a flip chain after the flips, however each kind of drawing reached it.
TEST_F(HostDirectDrawTest, AWholeFillCoversWhateverWasDrawnSinceTheLast) {
  LPDIRECTDRAWSURFACE front = NULL, back = NULL;
  ASSERT_NO_FATAL_FAILURE(FlipChain(&front, &back));
  LPDIRECTDRAWSURFACE sprite = Offscreen(30, 20);
  DDSURFACEDESC in = Locked(sprite);
  // The sprite holds 1 to 4 and the key takes out the 1s. None of them equals the fill index 9, so
  // a pixel left over from a drawing shows up in the frame.
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 30; x++) ((BYTE*)in.lpSurface)[y * in.lPitch + x] = (BYTE)(1 + (x + y) % 4);
  sprite->Unlock(NULL);
  DDCOLORKEY key = {1, 1};
  ASSERT_EQ(sprite->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  const BYTE kFill = 9;
  // Fills the buffer that back stands for at the moment of the call, which changes with each flip.
  auto fill = [&](BYTE index) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = index;
    ASSERT_EQ(back->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  };
  // Draws through a device context, a different way to the pixels than a blit or a lock. OPAQUE
  // also paints the background behind the letters, TRANSPARENT the letters alone.
  auto text = [&](int mode, int x, int y) {
    HDC dc = NULL;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    SetBkMode(dc, mode);
    TextOutA(dc, x, y, "WqM", 3);
    back->ReleaseDC(dc);
  };
  // The drawings run later, inside the loop below, and capture by reference, so the surfaces must
  // outlive the table. The first one ends exactly at the corner: 610 and 30 make 640, 460 and 20
  // make 480.
  const struct {
    const char* name;
    std::function<void()> draw;
  } drawings[] = {
      {"keyed BltFast in the corner", [&] { back->BltFast(610, 460, sprite, NULL, DDBLTFAST_SRCCOLORKEY); }},
      {"plain BltFast", [&] { back->BltFast(0, 0, sprite, NULL, DDBLTFAST_WAIT); }},
      {"scaled Blt",
       [&] {
         // The 30 by 20 sprite is stretched to 90 by 40, so the area touched is larger than the
         // source.
         RECT to = {100, 100, 190, 140};
         back->Blt(&to, sprite, NULL, DDBLT_WAIT, NULL);
       }},
      {"part fill",
       [&] {
         DDBLTFX fx = {};
         fx.dwSize = sizeof fx;
         fx.dwFillColor = 33;
         RECT part = {5, 300, 639, 310};
         back->Blt(&part, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
       }},
      {"opaque text", [&] { text(OPAQUE, 300, 200); }},
      {"transparent text", [&] { text(TRANSPARENT, 300, 200); }},
      {"transparent text over the edges", [&] { text(TRANSPARENT, 620, 470); }},
      {"a write through a lock",
       [&] {
         // Writes the very last pixel, 639,479, with no drawing call to say where the surface
         // changed.
         DDSURFACEDESC d = Locked(back);
         ((BYTE*)d.lpSurface)[479 * d.lPitch + 639] = 200;
         back->Unlock(NULL);
       }},
      {"more rectangles than are kept",
       [&] {
         // The last of the sixty lands at 590,413 and ends at 620,433, so none reaches past the
         // screen's edge.
         for (int i = 0; i < 60; i++) back->BltFast(i * 10, i * 7, sprite, NULL, DDBLTFAST_WAIT);
       }},
  };
  // Looks at the frame last flipped to the screen, so it has to follow a flip. The size is checked
  // first, because an empty frame would pass the loop.
  auto onlyFill = [&](const char* when) {
    const auto& frame = host::testing::LastFrame();
    ASSERT_EQ(frame.indices.size(), 640u * 480u);
    for (size_t i = 0; i < frame.indices.size(); i++)
      ASSERT_EQ(frame.indices[i], kFill) << when << ": pixel " << i % 640 << "," << i / 640;
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.name);
    // Drawn on and filled again.
    fill(kFill);
    d.draw();
    // The second fill follows on the same buffer with no flip between, so it has to cover what was
    // drawn a moment ago.
    fill(kFill);
    front->Flip(NULL, DDFLIP_WAIT);
    onlyFill("filled after drawing");
    // Drawn on, shown, and filled again after the other buffer has been filled and shown.
    fill(kFill);
    d.draw();
    front->Flip(NULL, DDFLIP_WAIT);
    const auto& drawn = host::testing::LastFrame().indices;
    // Guards the check that follows: if the drawing had left no mark, a fill that skipped its area
    // would pass unnoticed.
    ASSERT_NE(std::count(drawn.begin(), drawn.end(), kFill), (long)drawn.size()) << "nothing was drawn";
    // The flip has brought the other buffer to the back. This fill goes there and is shown, the
    // next one reaches the buffer that was drawn on, and the last flip shows it. What was drawn
    // must be remembered for each buffer through the flips.
    fill(kFill);
    front->Flip(NULL, DDFLIP_WAIT);
    fill(kFill);
    front->Flip(NULL, DDFLIP_WAIT);
    onlyFill("filled two flips after drawing");
  }
  sprite->Release();
  EXPECT_EQ(front->Release(), 0u);
}

TEST_F(HostDirectDrawTest, ScaledBltPicksTheNearestSourcePixel) {
  LPDIRECTDRAWSURFACE source = Offscreen(2, 2);
  LPDIRECTDRAWSURFACE dest = Offscreen(8, 8);
  DDSURFACEDESC in = Locked(source);
  BYTE* p = (BYTE*)in.lpSurface;
  p[0] = 1, p[1] = 2, p[in.lPitch] = 3, p[in.lPitch + 1] = 4;
  source->Unlock(NULL);
  // Four by four pixels from a source of two by two, so each source pixel fills a block of two by
  // two: columns 2 and 3 take source column 0, columns 4 and 5 take column 1. The zeros around the
  // block also require a new surface to start out as 0.
  RECT target = {2, 2, 6, 6};
  ASSERT_EQ(dest->Blt(&target, source, NULL, DDBLT_WAIT, NULL), DD_OK);
  DDSURFACEDESC out = Locked(dest);
  const char* want[8] = {"00000000", "00000000", "00112200", "00112200",
                         "00334400", "00334400", "00000000", "00000000"};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(((BYTE*)out.lpSurface)[y * out.lPitch + x], want[y][x] - '0') << x << "," << y;
  dest->Unlock(NULL);
  // The right edge of 9 passes the width of 8. The blit is refused as a whole and not clipped.
  RECT leaving = {4, 4, 9, 8};
  EXPECT_EQ(dest->Blt(&leaving, source, NULL, DDBLT_WAIT, NULL), DDERR_INVALIDRECT);
  source->Release();
  dest->Release();
}

TEST_F(HostDirectDrawTest, WithoutAllow256TheFirstAndLastEntriesStayBlackAndWhite) {
  PALETTEENTRY grey[256];
  for (PALETTEENTRY& e : grey) e = {100, 100, 100, 0};
  struct Case {
    DWORD flags;
    PALETTEENTRY first, last;
  };
  // The same grey goes in both times. With DDPCAPS_ALLOW256 the ends take it; without, entry 0
  // shows black and entry 255 white. Entry 1 is grey in both cases.
  const Case cases[] = {{DDPCAPS_8BIT | DDPCAPS_ALLOW256, {100, 100, 100, 0}, {100, 100, 100, 0}},
                        {DDPCAPS_8BIT, {0, 0, 0, 0}, {255, 255, 255, 0}}};
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE primary = NULL;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary, NULL), DD_OK);
  for (const Case& c : cases) {
    LPDIRECTDRAWPALETTE palette = NULL;
    ASSERT_EQ(dd->CreatePalette(c.flags, grey, &palette, NULL), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    // Set after the palette is attached, so the change has to reach the screen's palette without a
    // second SetPalette.
    ASSERT_EQ(palette->SetEntries(0, 0, 256, grey), DD_OK);
    const PALETTEENTRY* shown = host::testing::ScreenPalette();
    EXPECT_EQ(memcmp(&shown[0], &c.first, 4), 0);
    EXPECT_EQ(memcmp(&shown[255], &c.last, 4), 0);
    EXPECT_EQ(memcmp(&shown[1], &grey[1], 4), 0);
    // From 200 on, 57 entries would end at 257, one past the table.
    EXPECT_EQ(palette->SetEntries(0, 200, 57, grey), DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->Release(), 1u);  // the primary still holds it
  }
  EXPECT_EQ(primary->Release(), 0u);
}

TEST_F(HostDirectDrawTest, OneFlipChainOrPrimaryAtATime) {
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE primary = NULL, second = NULL;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary, NULL), DD_OK);
  EXPECT_EQ(dd->CreateSurface(&desc, &second, NULL), DDERR_PRIMARYSURFACEALREADYEXISTS);
  // A refused creation leaves the caller's pointer null.
  EXPECT_EQ(second, nullptr);
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  // A primary made without a back buffer count has nothing attached to find.
  EXPECT_EQ(primary->GetAttachedSurface(&caps, &second), DDERR_NOTFOUND);
  primary->Release();
}

// A pointer that outlives its lock is a fault that only shows by chance on Windows; the sanitizer build
// of the stand-in makes every such access an error.
TEST_F(HostDirectDrawTest, APointerKeptAfterUnlockIsReportedInTheSanitizerBuild) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the sanitizer build watches surface memory";
#else
  LPDIRECTDRAWSURFACE s = Offscreen(16, 16);
  DDSURFACEDESC desc = Locked(s);
  // Volatile keeps the compiler from dropping writes whose result is not read.
  volatile BYTE* pixels = (BYTE*)desc.lpSurface;
  pixels[3] = 1;
  ASSERT_EQ(s->Unlock(NULL), DD_OK);
  // The write runs in a child process, which the sanitizer ends, so this one goes on and can
  // release the surface. The expected report is about poisoned memory and not freed memory: the
  // surface still exists, and only its lock is gone.
  EXPECT_DEATH(pixels[3] = 2, "use-after-poison");
  s->Release();
#endif
}

TEST(HostDirectDrawLevels, ChainsAndModesNeedTheExclusiveLevel) {
  testsupport::ResetSystemState();
  HWND window = testsupport::MakePlainWindow();
  LPDIRECTDRAW dd = NULL;
  ASSERT_EQ(DirectDrawCreate(NULL, &dd, NULL), DD_OK);
  // The exclusive level is accepted only together with DDSCL_FULLSCREEN.
  EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  LPDIRECTDRAWSURFACE s = NULL;
  EXPECT_EQ(dd->CreateSurface(&desc, &s, NULL), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  // The level is now sufficient, so the refusal is about the 16-bit mode itself.
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->Release(), 0u);
  LPDIRECTDRAW other = NULL;
  // The structure's bytes merely serve as a GUID that names no driver.
  EXPECT_EQ(DirectDrawCreate((GUID*)&desc, &other, NULL), DDERR_INVALIDDIRECTDRAWGUID);
  EXPECT_EQ(other, nullptr);
  testsupport::ResetSystemState();
}

TEST(HostSystemPalette, StaticColoursAreTheWindowsDefaults) {
  struct Entry {
    UINT index;
    BYTE r, g, b;
  };
  // Windows reserves the first ten and the last ten entries for its static colours. Entries 10 and
  // 245 are the neighbours just inside, each a grey of its own index.
  const Entry entries[] = {
      {0, 0, 0, 0},       {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},     {4, 0, 0, 128},
      {5, 128, 0, 128},   {6, 0, 128, 128},     {7, 192, 192, 192},   {8, 192, 220, 192},   {9, 166, 202, 240},
      {10, 10, 10, 10},   {245, 245, 245, 245}, {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
      {249, 255, 0, 0},   {250, 0, 255, 0},     {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255},
      {254, 0, 255, 255}, {255, 255, 255, 255},
  };
  HDC screen = GetDC(NULL);
  ASSERT_NE(screen, nullptr);
  for (const Entry& e : entries) {
    // Filled with values that no row expects together, so a call that reports success but writes
    // nothing fails, the flags included.
    PALETTEENTRY got = {1, 2, 3, 4};
    ASSERT_EQ(GetSystemPaletteEntries(screen, e.index, 1, &got), 1u);
    EXPECT_EQ(got.peRed, e.r) << e.index;
    EXPECT_EQ(got.peGreen, e.g) << e.index;
    EXPECT_EQ(got.peBlue, e.b) << e.index;
    EXPECT_EQ(got.peFlags, 0) << e.index;
  }
  // Nothing past the last entry is written.
  PALETTEENTRY tail[4];
  memset(tail, 0x55, sizeof tail);
  // Four are asked for from 254 on, but only 254 and 255 exist. The count says two and the third
  // place keeps its 0x55.
  EXPECT_EQ(GetSystemPaletteEntries(screen, 254, 4, tail), 2u);
  EXPECT_EQ(tail[2].peRed, 0x55);
  EXPECT_EQ(ReleaseDC(NULL, screen), 1);
}

}  // namespace
