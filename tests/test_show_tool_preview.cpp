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

// The player's entry point, declared here so that PlayerFrames can run the whole player inside the
// test process.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);

namespace {

using showtest::Bytes;

const std::string kDemoShow = std::string(QB_BINARY_DIR) + "/demo-show";
// Used both as the fixed clock of the player in this process and as the tool's --seed. The two
// runs start alike because the number is the same.
const long long kSeed = 1234567;

// Kept in both forms because the outputs differ: GIF frames are compared by palette index, PNG
// frames by colour.
struct ShownFrame {
  std::vector<uint8_t> indices;
  std::vector<uint8_t> rgb;  // the colours the screen shows them in
};

// The run mode of the demo show, in this process on the headless screen, with the clock fixed.
std::vector<ShownFrame> PlayerFrames(int count) {
  // The system state is shared by the whole process, so it is reset before the run and again after
  // it; neither the player nor a later test may start from what another left.
  testsupport::ResetSystemState();
  host::testing::ClearMessageBoxCalls();
  host::testing::SetClock(kSeed);
  // The command line has the form the player gets from Windows: the program's path in quotes, then
  // the switch for the run mode.
  const std::string line = "\"" + kDemoShow + "\" /s";
  host::testing::SetCommandLine(line.c_str());
  host::testing::SetFrameLimit(count);
  std::vector<ShownFrame> frames;
  host::testing::SetPresentObserver([&](int) {
    const host::testing::Frame& f = host::testing::LastFrame();
    // Frames beyond the requested number are dropped, so the result never holds more than count.
    if ((int)frames.size() == count) return;
    // Copies the indices and looks each one up in the palette of that same frame, so a change of
    // palette between frames would be kept.
    ShownFrame shown{f.indices, {}};
    for (uint8_t i : f.indices)
      shown.rgb.insert(shown.rgb.end(), {f.palette[i].peRed, f.palette[i].peGreen, f.palette[i].peBlue});
    frames.push_back(shown);
  });
  // The address of a static object serves as an instance handle that is not null and stays valid.
  static int anchor;
  WinMain((HINSTANCE)&anchor, NULL, const_cast<LPSTR>("/s"), SW_SHOWNORMAL);
  host::testing::SetCommandLine(nullptr);
  // -1 gives the clock back to real time, which TheSeedFixesTheStartAndTheClockIsTheHosts checks;
  // without it later tests would see the fixed time.
  host::testing::SetClock(-1);
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
  testsupport::ResetSystemState();
  return frames;
}

// Builds the arguments for the demo show with the shared seed; the caller's options follow.
std::vector<std::string> Preview(const std::vector<std::string>& options, const std::string& output) {
  std::vector<std::string> args = {"preview", kDemoShow, "-o", output, "--seed", std::to_string(kSeed)};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

struct GifFrames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> canvases;  // each frame composed over the ones before
  std::vector<int> delays;
  std::vector<uint8_t> loop;  // the looping extension's data after "NETSCAPE2.0"
};

// Decodes the GIF with giflib from memory and plays it as a viewer would, laying each frame over
// the last. The result is full canvases that can be compared with the player's frames even when
// the file stores just the changed parts.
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
        // Hands out no more than what is left. At the end giflib gets fewer bytes than it asked
        // for and reports an error, so a cut-off file does not read past the buffer.
        const int n = (int)std::min((size_t)length, r->bytes->size() - r->at);
        memcpy(data, r->bytes->data() + r->at, (size_t)n);
        r->at += (size_t)n;
        return n;
      },
      &error);
  // A file that cannot be decoded gives an empty result of size 0 x 0, which the callers' checks
  // on size and frame count then catch.
  if (!gif || DGifSlurp(gif) != GIF_OK) return out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->ImageCount > 0) {
    const SavedImage& first = gif->SavedImages[0];
    // giflib keeps the name of the application extension and its data as two blocks in a row. The
    // loop stops one short of the end because a match reads block b + 1.
    for (int b = 0; b + 1 < first.ExtensionBlockCount; b++) {
      const ExtensionBlock& e = first.ExtensionBlocks[b];
      if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0)
        out.loop.assign(first.ExtensionBlocks[b + 1].Bytes,
                        first.ExtensionBlocks[b + 1].Bytes + first.ExtensionBlocks[b + 1].ByteCount);
    }
  }
  std::vector<uint8_t> canvas((size_t)gif->SWidth * gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control = {};
    // A frame without a control block keeps this value. It is -1, which no index from 0 to 255 can
    // equal, so the whole frame is drawn.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    // Drawing over the last canvas is right for frames that are left in place; another disposal
    // mode would need other steps here.
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++) {
        const uint8_t index = image.RasterBits[(size_t)y * d.Width + x];
        // A frame may cover part of the canvas, so its position is added to x and y. Pixels with
        // the transparent index keep what earlier frames put there.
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
  // One file for each frame and nothing besides them.
  ASSERT_EQ(showtest::ListDirectory(dir).size(), 40u);
  for (int i = 0; i < 40; i++) {
    char name[32];
    // The files count from 1 with five digits, so player frame 0 is frame-00001.png.
    snprintf(name, sizeof name, "/frame-%05d.png", i + 1);
    showtool::RgbaPicture picture;
    std::string error;
    ASSERT_TRUE(showtool::DecodePicture(showtest::ReadBytes(dir + name), 0, 640, 480, picture, error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    std::vector<uint8_t> rgb;
    // Drops the fourth byte of each pixel, the alpha, to match the red, green and blue triples of
    // the player's frame.
    for (size_t p = 0; p < picture.rgba.size(); p += 4)
      rgb.insert(rgb.end(), picture.rgba.begin() + p, picture.rgba.begin() + p + 3);
    ASSERT_EQ(rgb, player[i].rgb) << "frame " << i + 1;
  }
  // Guards the test itself: if the show stood still, the comparisons above would pass even with
  // frames from the wrong moments.
  EXPECT_NE(player[0].indices, player[39].indices) << "the sprites move";
}

struct RateCase {
  const char* name;
  std::vector<std::string> options;
  // 60 player frames last one second, so this number is also the GIF's rate, and the test uses it
  // as such.
  int gifFrames;            // of 60 player frames
  std::vector<int> delays;  // the first ones
  int shrink;               // the player's pixels to one of the GIF's, each way
};

// The player's frame as the preview scales it down: the nearest pixel, its own palette index.
std::vector<uint8_t> Shrunk(const std::vector<uint8_t>& indices, int shrink) {
  // Takes the top left pixel of each block instead of mixing colours, so the result still consists
  // of palette indices. With shrink 2, pixel (3, 1) comes from (6, 2).
  std::vector<uint8_t> out;
  for (int y = 0; y < kScreenHeight; y += shrink)
    for (int x = 0; x < kScreenWidth; x += shrink) out.push_back(indices[(size_t)y * kScreenWidth + x]);
  return out;
}

TEST(ShowToolPreview, GifFramesAreThePlayersAtTheirMomentsAndTheirDelaysAddUpToTheRealTime) {
  const std::vector<ShownFrame> player = PlayerFrames(60);
  ASSERT_EQ(player.size(), 60u);
  const std::string dir = testsupport::ScratchDirectory("preview-gif");
  // GIF delays are whole hundredths of a second, so the running total is rounded up and the delays
  // are its steps. At 60 a second the moments 1.67, 3.33 and 5 become 2, 4 and 5, hence 2, 2, 1;
  // at 15 they are 6.67, 13.33 and 20, hence 7, 7, 6.
  const RateCase cases[] = {
      {"EveryFrame", {"--rate", "60", "--scale", "1"}, 60, {2, 2, 1, 2, 2, 1}, 1},
      {"Fifty", {"--rate", "50", "--scale", "1"}, 50, {2, 2, 2, 2}, 1},
      {"TwentyFiveAtHalfSize", {"--rate", "25", "--scale", "0.5"}, 25, {4, 4}, 2},
      // Small enough to mail or post: half the size at 15 frames a second.
      {"TheDefault", {}, 15, {7, 7, 6, 7, 7, 6}, 2},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = dir + "/preview-" + c.name + ".gif";
    std::vector<std::string> options = {"--frames", "60"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const testsupport::ProcessResult run = showtest::RunTool(Preview(options, gif));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const GifFrames frames = ComposeGif(showtest::ReadBytes(gif));
    EXPECT_EQ(frames.width, kScreenWidth / c.shrink);
    EXPECT_EQ(frames.height, kScreenHeight / c.shrink);
    // The first byte is the sub-block's id, the other two the number of loops, where 0 means
    // without end.
    EXPECT_EQ(frames.loop, (std::vector<uint8_t>{1, 0, 0})) << "played for ever, as a screen saver is";
    ASSERT_EQ((int)frames.canvases.size(), c.gifFrames);
    const int rate = c.gifFrames;
    int total = 0;
    for (int k = 0; k < c.gifFrames; k++) {
      // GIF frame k must show the player's frame at the same moment. At 15 a second, frame 1 is
      // player frame 4; at 50, frame 5 is player frame 6, so frame 5 of the player is left out.
      ASSERT_EQ(frames.canvases[k], Shrunk(player[k * 60 / rate].indices, c.shrink)) << "GIF frame " << k;
      total += frames.delays[k];
    }
    // Rounding each delay on its own would drift: 60 frames of 2 hundredths would last 1.2
    // seconds.
    EXPECT_EQ(total, 100) << "60 frames of the player are one second";
    for (size_t k = 0; k < c.delays.size(); k++) EXPECT_EQ(frames.delays[k], c.delays[k]) << k;
  }
}

// A show packed from the picture with these options, in dir.
std::string PackShow(const std::string& dir, const Bytes& picture, const std::vector<std::string>& options) {
  // The function returns a value, so it uses EXPECT; the ASSERT macros need a function that
  // returns void.
  EXPECT_TRUE(showtest::WriteBytes(dir + "/picture.gif", picture));
  std::vector<std::string> args = {"pack", "--template", testsupport::PlayerPath(), "--image", dir + "/picture.gif",
                                   "-o",   dir + "/show"};
  args.insert(args.end(), options.begin(), options.end());
  const testsupport::ProcessResult run = showtest::RunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return dir + "/show";
}

TEST(ShowToolPreview, AStillStretchIsOneFrameForAllItsTime) {
  const std::string dir = testsupport::ScratchDirectory("preview-still");
  // No sprite and a message that never moves: every frame the same.
  const std::string show = PackShow(dir, testsupport::EncodeGif(testsupport::MakePicture(8, 8, 8, true)),
                                    {"--sprites", "0", "--speed", "0"});
  // The length must not depend on the rate: 90 / 60 is 1.5 seconds, or 150 hundredths, whether 90
  // or 23 moments are sampled.
  for (const char* rate : {"60", "15"}) {
    SCOPED_TRACE(rate);
    const testsupport::ProcessResult run =
        showtest::RunTool({"preview", show, "-o", dir + "/still.gif", "--frames", "90", "--rate", rate});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const GifFrames frames = ComposeGif(showtest::ReadBytes(dir + "/still.gif"));
    // Frames equal to the last one are merged by lengthening its delay, so one frame remains.
    ASSERT_EQ(frames.delays.size(), 1u);
    EXPECT_EQ(frames.delays[0], 150) << "90 frames of the player are a second and a half";
  }
}

TEST(ShowToolPreview, TheGifIsWrittenAsItIsMadeInMemoryFarBelowItsSize) {
  if (!showtest::kAddressSpaceLimitHolds) GTEST_SKIP() << "no address-space limit beside the sanitizer's shadow";
  const std::string dir = testsupport::ScratchDirectory("preview-memory");
  const std::string show = PackShow(dir, testsupport::EncodeGif(testsupport::MakePicture(300, 188, 8, false)), {});
  // 96 MiB for the tool's whole address space, program and libraries included. The GIF has to
  // exceed a fifth of that, about 19 MiB, for the test to mean something.
  const uint64_t limit = 96ull << 20;
  const testsupport::ProcessResult run =
      testsupport::RunProcess({showtest::ToolPath(), "preview", show, "-o", dir + "/large.gif", "--scale", "4",
                               "--rate", "60", "--frames", "45", "--seed", "1"},
                              {}, showtest::kToolSeconds, "", "", limit);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat info;
  ASSERT_EQ(stat((dir + "/large.gif").c_str(), &info), 0);
  EXPECT_GT((uint64_t)info.st_size, limit / 5) << "a GIF large enough that holding it whole would pass the limit";
  EXPECT_EQ(showtest::ListDirectory(dir), (std::vector<std::string>{"large.gif", "picture.gif", "show"}));
}

TEST(ShowToolPreview, TheSeedFixesTheStartAndTheClockIsTheHosts) {
  // The host's clock also stands behind the C library's time() in this process, which is how a
  // fixed clock reaches code that calls it.
  host::testing::SetClock(42);
  EXPECT_EQ(time(nullptr), 42);
  host::testing::SetClock(-1);
  EXPECT_GT(time(nullptr), 1700000000);
  const std::string dir = testsupport::ScratchDirectory("preview-seed");
  for (const char* seed : {"1", "2"}) {
    // The number is added to the name even for a single frame, so s1.png is written as
    // s1-00001.png.
    const testsupport::ProcessResult run =
        showtest::RunTool({"preview", kDemoShow, "-o", dir + "/s" + seed + ".png", "--frames", "1", "--seed", seed});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // Other settings are equal, so the difference in the first frame comes from the seed.
  EXPECT_NE(showtest::ReadBytes(dir + "/s1-00001.png"), showtest::ReadBytes(dir + "/s2-00001.png"));
}

TEST(ShowToolPreview, ALongPreviewShowsItsProgressOnATerminalOnly) {
  const std::string dir = testsupport::ScratchDirectory("preview-progress");
  const std::string command = showtest::ToolPath() + " preview " + kDemoShow + " -o " + dir + "/p.gif --seconds 1.5";
  // script runs the command on a pseudo-terminal and passes its exit code on because of -e. Both
  // output streams of the tool arrive there together, so the progress bar is looked for in out,
  // not err.
  const testsupport::ProcessResult terminal =
      testsupport::RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"}, {}, showtest::kToolSeconds);
  ASSERT_EQ(terminal.exitCode, 0) << terminal.out;
  EXPECT_NE(terminal.out.find("preview [###"), std::string::npos) << terminal.out;
  const testsupport::ProcessResult piped =
      showtest::RunTool({"preview", kDemoShow, "-o", dir + "/q.gif", "--seconds", "1.5"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  // Without a terminal standard error must stay empty, so that a log or a pipe gets no progress
  // bars.
  EXPECT_EQ(piped.err, "");
}

TEST(ShowToolPreview, RefusesWhatItCannotPlayOrWrite) {
  const std::string dir = testsupport::ScratchDirectory("preview-refuse");
  ASSERT_TRUE(showtest::WriteBytes(dir + "/notes.txt", Bytes{'h', 'i'}));
  // Opening a FIFO for writing waits until something reads from it, so the tool has to look at the
  // file type first or this test would hang.
  ASSERT_EQ(mkfifo((dir + "/fifo.gif").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each row gives the arguments and how the error must begin. The inputs range from a file
  // without a show and outputs of the wrong kind to badly written numbers, a missing output and a
  // device as the show.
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
      {{"preview", kDemoShow, "-o", dir + "/p.gif", "--scale", " 1"},
       "--scale must be a number from 0.1 to 4, not \" 1\""},
      {{"preview", kDemoShow}, "missing --output PREVIEW.gif"},
      {{"preview", "/dev/zero", "-o", dir + "/p.gif"}, "the show /dev/zero is not a regular file"},
  };
  for (const Case& c : cases) {
    const testsupport::ProcessResult run = showtest::RunTool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // error begins with the program's name and the message, while more may follow.
    EXPECT_EQ(run.err.rfind("quillbrook-show: " + c.message, 0), 0u) << run.err;
  }
  // After all the refusals the directory holds what the test put there: no p.gif, whole or
  // partial, was created.
  EXPECT_EQ(showtest::ListDirectory(dir), (std::vector<std::string>{"fifo.gif", "notes.txt"}));
}

}  // namespace
