// The GIF decoder on a surface of the host DirectDraw layer, as the scene hands it lpImage1.
#include <gtest/gtest.h>

#include <string>

#include "image/gif.h"
#include "platform/host/testing.h"
#include "tests/support/gif_maker.h"
#include "tests/support/headless_display.h"
#include "tests/support/paths.h"
#include "tools/show_writer.h"

namespace {

using host::testing::CallCount;
using host::testing::DDOp;

// Each test starts from reset host state with an 8-bit 640x480 display, so one pixel is one byte
// and can be compared directly with a decoder's index output.
class GifHostSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSystemState();
    HWND window = testsupport::MakePlainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(InitDisplay(window, 640, 480, 8, 0), 0);
  }
  void TearDown() override {
    ReleaseSurface(&surface_);
    testsupport::ResetSystemState();
  }
  // The surface's pixels, read through a lock of its own.
  std::vector<uint8_t> Pixels(int width, int height) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_EQ(surface_->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; y++) {
      // Rows are lPitch bytes apart but only width bytes are copied, so the result is packed:
      // 101x37 gives 3737 bytes, with no padding to upset a comparison.
      const BYTE* row = (const BYTE*)desc.lpSurface + (size_t)y * desc.lPitch;
      pixels.insert(pixels.end(), row, row + width);
    }
    surface_->Unlock(NULL);
    return pixels;
  }
  LPDIRECTDRAWSURFACE surface_ = NULL;
};

TEST_F(GifHostSurfaceTest, DecodesIntoAnOffscreenSurfaceLikeGiflib) {
  const int width = 101, height = 37;  // a pitch wider than the picture
  ASSERT_EQ(CreateOffscreenSurface(width, height, 0, &surface_), 0);
  DDSURFACEDESC desc;
  memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(surface_->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
  surface_->Unlock(NULL);
  // Were the pitch equal to the width, a decoder that stepped rows by width would pass unnoticed.
  // The descriptor keeps its pitch after the unlock; only its pixel pointer is no longer usable.
  ASSERT_GT(desc.lPitch, width);
  FillSurface(surface_, 0);
  testsupport::Picture picture = testsupport::MakePicture(width, height, 8, true, 77);
  showwriter::Bytes gif = testsupport::EncodeGif(picture, {true, true});
  testsupport::Picture reference;
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, reference));
  std::string path = testsupport::ScratchDirectory("gif-host") + "/image.gif";
  ASSERT_TRUE(showwriter::WriteFileAtomically(path, gif, 0644));

  // Counted as differences, since the lock above is already in the totals. Both checks must come
  // before Pixels, which locks once more.
  int locks = CallCount(DDOp::Lock), unlocks = CallCount(DDOp::Unlock);
  EXPECT_EQ(1, DecodeGifImage(path.c_str(), surface_, width, height, 0, (LONG)gif.size()));
  EXPECT_EQ(CallCount(DDOp::Lock), locks + 1);
  EXPECT_EQ(CallCount(DDOp::Unlock), unlocks + 1);
  EXPECT_EQ(Pixels(width, height), reference.pixels);
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());

  // A lock the surface refuses: the box, and the picture as it was.
  host::testing::InjectResults(DDOp::Lock, {DDERR_SURFACEBUSY});
  // The refusal is already queued here, so the fill must not take a lock or it would use up the
  // result meant for the decoder.
  FillSurface(surface_, 9);
  // The return value is 1 here too, so only the message box and the untouched pixels show the
  // failure.
  EXPECT_EQ(1, DecodeGifImage(path.c_str(), surface_, width, height, 0, (LONG)gif.size()));
  ASSERT_EQ(host::testing::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(host::testing::MessageBoxCalls()[0].text, "lock error");
  EXPECT_EQ(host::testing::MessageBoxCalls()[0].caption, "MESSAGE");
  EXPECT_EQ(Pixels(width, height), std::vector<uint8_t>((size_t)width * height, 9));
}

}  // namespace
