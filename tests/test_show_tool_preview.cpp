// quillbrook-show preview: the frames it writes are the frames the headless player presents for the
// same show and clock, and the GIF's delays add up to the player's time at 60 frames a second.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "app/modes.h"
#include "platform/host/testing.h"
#include "tests/support/system_state.h"
#include "tests/test_show_tool_common.h"
#include "tools/picture_input.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);

namespace {

using showtest::Bytes;

const std::string kDemoShow = std::string(QB_BINARY_DIR) + "/demo-show";
const long long kSeed = 1234567;

struct ShownFrame {
  std::vector<uint8_t> indices;
  std::vector<uint8_t> rgb;  // the colours the screen shows them in
};

// The run mode of the demo show, in this process on the headless screen, with the clock fixed.
std::vector<ShownFrame> PlayerFrames(int count) {
  testsupport::ResetSystemState();
  host::testing::ClearMessageBoxCalls();
  host::testing::SetClock(kSeed);
  const std::string line = "\"" + kDemoShow + "\" /s";
  host::testing::SetCommandLine(line.c_str());
  host::testing::SetFrameLimit(count);
  std::vector<ShownFrame> frames;
  host::testing::SetPresentObserver([&](int) {
    const host::testing::Frame& f = host::testing::LastFrame();
    if ((int)frames.size() == count) return;
    ShownFrame shown{f.indices, {}};
    for (uint8_t i : f.indices)
      shown.rgb.insert(shown.rgb.end(), {f.palette[i].peRed, f.palette[i].peGreen, f.palette[i].peBlue});
    frames.push_back(shown);
  });
  static int anchor;
  WinMain((HINSTANCE)&anchor, NULL, const_cast<LPSTR>("/s"), SW_SHOWNORMAL);
  host::testing::SetCommandLine(nullptr);
  host::testing::SetClock(-1);
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
  testsupport::ResetSystemState();
  return frames;
}

std::vector<std::string> Preview(const std::vector<std::string>& options, const std::string& output) {
  std::vector<std::string> args = {"preview", kDemoShow, "-o", output, "--seed", std::to_string(kSeed)};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

struct GifFrames {
  std::vector<std::vector<uint8_t>> canvases;  // each frame composed over the ones before
  std::vector<int> delays;
};

GifFrames ComposeGif(const Bytes& bytes) {
  GifFrames out;
  struct Reader {
    const Bytes* bytes;
    size_t at;
  } reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(
      &reader,
      [](GifFileType* g, GifByteType* data, int length) {
        auto* r = static_cast<Reader*>(g->UserData);
        const int n = (int)std::min((size_t)length, r->bytes->size() - r->at);
        memcpy(data, r->bytes->data() + r->at, (size_t)n);
        r->at += (size_t)n;
        return n;
      },
      &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) return out;
  std::vector<uint8_t> canvas((size_t)gif->SWidth * gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control = {};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++) {
        const uint8_t index = image.RasterBits[(size_t)y * d.Width + x];
        if (index != control.TransparentColor) canvas[(size_t)(d.Top + y) * gif->SWidth + d.Left + x] = index;
      }
    out.canvases.push_back(canvas);
    out.delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST(ShowToolPreview, PngFramesAreTheFramesThePlayerPresents) {
  const std::vector<ShownFrame> player = PlayerFrames(40);
  ASSERT_EQ(player.size(), 40u);
  const std::string dir = testsupport::ScratchDirectory("preview-png");
  const testsupport::ProcessResult run = showtest::RunTool(Preview({"--frames", "40"}, dir + "/frame.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(showtest::ListDirectory(dir).size(), 40u);
  for (int i = 0; i < 40; i++) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%05d.png", i + 1);
    showtool::RgbaPicture picture;
    std::string error;
    ASSERT_TRUE(showtool::DecodePicture(showtest::ReadBytes(dir + name), 0, 640, 480, picture, error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    std::vector<uint8_t> rgb;
    for (size_t p = 0; p < picture.rgba.size(); p += 4)
      rgb.insert(rgb.end(), picture.rgba.begin() + p, picture.rgba.begin() + p + 3);
    ASSERT_EQ(rgb, player[i].rgb) << "frame " << i + 1;
  }
  EXPECT_NE(player[0].indices, player[39].indices) << "the sprites move";
}

struct RateCase {
  int rate;
  int gifFrames;            // of 60 player frames
  std::vector<int> delays;  // the first ones
};

TEST(ShowToolPreview, GifFramesAreThePlayersAtTheirMomentsAndTheirDelaysAddUpToTheRealTime) {
  const std::vector<ShownFrame> player = PlayerFrames(60);
  ASSERT_EQ(player.size(), 60u);
  const std::string dir = testsupport::ScratchDirectory("preview-gif");
  for (const RateCase& c :
       {RateCase{60, 60, {2, 2, 1, 2, 2, 1}}, RateCase{50, 50, {2, 2, 2, 2}}, RateCase{25, 25, {4, 4}}}) {
    SCOPED_TRACE(c.rate);
    const std::string gif = dir + "/preview-" + std::to_string(c.rate) + ".gif";
    const testsupport::ProcessResult run =
        showtest::RunTool(Preview({"--frames", "60", "--rate", std::to_string(c.rate)}, gif));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const GifFrames frames = ComposeGif(showtest::ReadBytes(gif));
    ASSERT_EQ((int)frames.canvases.size(), c.gifFrames);
    int total = 0;
    for (int k = 0; k < c.gifFrames; k++) {
      ASSERT_EQ(frames.canvases[k], player[k * 60 / c.rate].indices) << "GIF frame " << k;
      total += frames.delays[k];
    }
    EXPECT_EQ(total, 100) << "60 frames of the player are one second";
    for (size_t k = 0; k < c.delays.size(); k++) EXPECT_EQ(frames.delays[k], c.delays[k]) << k;
  }
}

TEST(ShowToolPreview, TheSeedFixesTheStartAndTheClockIsTheHosts) {
  host::testing::SetClock(42);
  EXPECT_EQ(time(nullptr), 42);
  host::testing::SetClock(-1);
  EXPECT_GT(time(nullptr), 1700000000);
  const std::string dir = testsupport::ScratchDirectory("preview-seed");
  for (const char* seed : {"1", "2"}) {
    const testsupport::ProcessResult run =
        showtest::RunTool({"preview", kDemoShow, "-o", dir + "/s" + seed + ".png", "--frames", "1", "--seed", seed});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_NE(showtest::ReadBytes(dir + "/s1-00001.png"), showtest::ReadBytes(dir + "/s2-00001.png"));
}

TEST(ShowToolPreview, ALongPreviewShowsItsProgressOnATerminalOnly) {
  const std::string dir = testsupport::ScratchDirectory("preview-progress");
  const std::string command = showtest::ToolPath() + " preview " + kDemoShow + " -o " + dir + "/p.gif --seconds 1.5";
  const testsupport::ProcessResult terminal =
      testsupport::RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"}, {}, showtest::kToolSeconds);
  ASSERT_EQ(terminal.exitCode, 0) << terminal.out;
  EXPECT_NE(terminal.out.find("preview [###"), std::string::npos) << terminal.out;
  const testsupport::ProcessResult piped =
      showtest::RunTool({"preview", kDemoShow, "-o", dir + "/q.gif", "--seconds", "1.5"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
}

TEST(ShowToolPreview, RefusesWhatItCannotPlayOrWrite) {
  const std::string dir = testsupport::ScratchDirectory("preview-refuse");
  ASSERT_TRUE(showtest::WriteBytes(dir + "/notes.txt", Bytes{'h', 'i'}));
  ASSERT_EQ(mkfifo((dir + "/fifo.gif").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"preview", dir + "/notes.txt", "-o", dir + "/p.gif"},
       dir + "/notes.txt holds no show block (no \"QuillbrookAnimator\" signature after its executable)"},
      {{"preview", kDemoShow, "-o", "/proc/self/fd/1"}, "the output /proc/self/fd/1 must end in .gif"},
      {{"preview", kDemoShow, "-o", dir}, "the output " + dir + " must end in .gif"},
      {{"preview", kDemoShow, "-o", dir + "/fifo.gif"},
       "the output " + dir + "/fifo.gif is a FIFO, not a regular file"},
      {{"preview", kDemoShow, "-o", dir + "/p.gif", "--seconds", "0"},
       "--seconds must be a number from 0.1 to 600, not \"0\""},
      // Plain decimal only: strtod alone would take "0x1" as 1, "1e0" as 1 and " 1" too.
      {{"preview", kDemoShow, "-o", dir + "/p.gif", "--seconds", "0x1"},
       "--seconds must be a number from 0.1 to 600, not \"0x1\""},
      {{"preview", kDemoShow, "-o", dir + "/p.gif", "--seconds", "1e0"},
       "--seconds must be a number from 0.1 to 600, not \"1e0\""},
      {{"preview", kDemoShow, "-o", dir + "/p.gif", "--scale", " 1"}, "--scale must be a number from 0.1 to 4, not \" 1\""},
      {{"preview", kDemoShow}, "missing --output PREVIEW.gif"},
      {{"preview", "/dev/zero", "-o", dir + "/p.gif"}, "the show /dev/zero is not a regular file"},
  };
  for (const Case& c : cases) {
    const testsupport::ProcessResult run = showtest::RunTool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("quillbrook-show: " + c.message, 0), 0u) << run.err;
  }
  EXPECT_EQ(showtest::ListDirectory(dir), (std::vector<std::string>{"fifo.gif", "notes.txt"}));
}

}  // namespace
