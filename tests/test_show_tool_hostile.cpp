// quillbrook-show with hostile input: each is refused with its own one-line message and exit code 1,
// in bounded memory (the tool runs under an address-space limit), and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/support/picture_maker.h"
#include "tests/test_show_tool_common.h"
#include "tools/picture_input.h"

namespace {

using showtest::Bytes;

// Far below what decoding the declared pictures would take, well above what the tool needs to refuse them.
constexpr uint64_t kAddressSpaceLimit = 256ull << 20;

std::string At(const std::string& dir, const std::string& text) {
  std::string out;
  for (char c : text) out += c == '@' ? dir : std::string(1, c);
  return out;
}

// The tool with these arguments (@ for the scratch directory), its standard input from inputPath,
// under the address-space limit; the tool is the process owned and killed at the deadline.
testsupport::ProcessResult RunBounded(const std::string& dir, const std::vector<std::string>& args,
                                      const std::string& inputPath = "", uint64_t limit = kAddressSpaceLimit) {
  std::vector<std::string> argv = {showtest::ToolPath()};
  for (const std::string& a : args) argv.push_back(At(dir, a));
  return testsupport::RunProcess(argv, {}, 60, "", inputPath, showtest::kAddressSpaceLimitHolds ? limit : 0);
}

std::vector<std::string> Pack(const std::string& image, const std::string& output = "@/show",
                              const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"pack", "--template", testsupport::PlayerPath(), "--image", image, "-o", output};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void Put16Be(Bytes& b, size_t at, int v) { b[at] = (uint8_t)(v >> 8), b[at + 1] = (uint8_t)v; }
void Put16Le(Bytes& b, size_t at, int v) { b[at] = (uint8_t)v, b[at + 1] = (uint8_t)(v >> 8); }
void Put32Le(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A GIF of two small images whose second declares 46000 x 46000 pixels.
Bytes GifWithAHugeSecondImage() {
  Bytes gif = showtest::EncodeShaped(testsupport::MakePicture(20, 10, 8, true), {.secondImage = true});
  size_t at = gif.size() - 2;
  while (at > 13 && !(gif[at] == 0x2C && gif[at + 5] == 20 && gif[at + 7] == 10)) at--;
  Put16Le(gif, at + 5, 46000);
  Put16Le(gif, at + 7, 46000);
  return gif;
}

Bytes JpegDeclaring(int width, int height) {
  Bytes jpeg = testsupport::EncodeJpeg(testsupport::MakePhoto(16, 16));
  for (size_t i = 2; i + 9 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      Put16Be(jpeg, i + 5, height);
      Put16Be(jpeg, i + 7, width);
      break;
    }
  return jpeg;
}

Bytes BmpDeclaring(int width, int height) {
  Bytes bmp = testsupport::EncodeBmp(testsupport::MakePhoto(4, 4));
  Put32Le(bmp, 18, (uint32_t)width);
  Put32Le(bmp, 22, (uint32_t)height);
  return bmp;
}

// An animated WebP's extended header declaring a canvas of width x height, and no frame.
Bytes WebpDeclaring(uint32_t width, uint32_t height) {
  Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0, 0, 0};
  for (uint32_t v : {width - 1, height - 1})
    for (int i = 0; i < 3; i++) webp.push_back((uint8_t)(v >> (8 * i)));
  Put32Le(webp, 4, (uint32_t)webp.size() - 8);
  return webp;
}

Bytes FirstHalf(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + (long)bytes.size() / 2); }

// A GIF whose screen and only image have no size.
Bytes EmptyGif() {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const uint8_t image[] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  gif.insert(gif.end(), image, image + sizeof image);
  return gif;
}

// 3000 one-pixel frames on a 7000 x 7000 screen, each restored to what was before it (disposal 3):
// a viewer that keeps a whole copy of the screen for each takes minutes and twice the memory.
Bytes ManyFramesGif() {
  std::vector<testsupport::GifFrame> frames;
  for (int i = 0; i < 3000; i++) frames.push_back({i % 7000, i / 7000, 1, 1, {1}, 3, -1});
  const uint8_t palette[768] = {0, 0, 0, 255, 255, 255};
  return testsupport::EncodeGifFrames(7000, 7000, palette, frames);
}

Bytes ManyFramesWebp() {
  testsupport::RgbaImage dot;
  dot.width = dot.height = 1;
  dot.rgba = {255, 255, 255, 255};
  std::vector<testsupport::WebpFrame> frames;
  for (int i = 0; i < 3000; i++) frames.push_back({2 * (i % 3500), 0, dot, true, false});
  return testsupport::EncodeAnimatedWebp(7000, 7000, frames);
}

// A 7000 x 7000 GIF of ten images as large whose data is all but empty: refused for the work that
// composing the last would take, before any is decoded.
Bytes TenHugeFramesGif() {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  Put16Le(gif, 6, 7000);
  Put16Le(gif, 8, 7000);
  for (int i = 0; i < 10; i++) {
    const size_t at = gif.size();
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x44, 0x01, 0};
    gif.insert(gif.end(), image, image + sizeof image);
    Put16Le(gif, at + 5, 7000);
    Put16Le(gif, at + 7, 7000);
  }
  gif.push_back(0x3B);
  return gif;
}

// Likewise an animated WebP: ten frames whose lossless headers declare 7000 x 7000 and hold nothing more.
Bytes TenHugeFramesWebp() {
  Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x12, 0, 0, 0};
  auto put24 = [&](uint32_t v) {
    for (int i = 0; i < 3; i++) webp.push_back((uint8_t)(v >> (8 * i)));
  };
  put24(6999);
  put24(6999);
  const uint8_t anim[] = {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  webp.insert(webp.end(), anim, anim + sizeof anim);
  for (int i = 0; i < 10; i++) {
    const uint8_t frame[] = {'A', 'N', 'M', 'F', 30, 0, 0, 0};
    webp.insert(webp.end(), frame, frame + sizeof frame);
    put24(0), put24(0), put24(6999), put24(6999), put24(100);
    webp.push_back(0);
    const uint8_t lossless[] = {'V', 'P', '8', 'L', 6, 0, 0, 0, 0x2F, 0, 0, 0, 0, 0};
    webp.insert(webp.end(), lossless, lossless + sizeof lossless);
    Put32Le(webp, webp.size() - 5, 6999u | 6999u << 14);
  }
  Put32Le(webp, 4, (uint32_t)webp.size() - 8);
  return webp;
}

struct Hostile {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // after "quillbrook-show: ", @ for the scratch directory
  std::string inputPath = "";
  uint64_t limit = kAddressSpaceLimit;
};

class HostileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDirectory("hostile");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    const int fd = open((dir + "/huge.gif").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 65 << 20), 0);  // sparse: no room taken on the disk
    close(fd);
    ASSERT_TRUE(showtest::WriteBytes(dir + "/second.gif", GifWithAHugeSecondImage()));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/huge.png", testsupport::PngDeclaring(30000, 30000)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/huge.jpg", JpegDeclaring(60000, 60000)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/huge.bmp", BmpDeclaring(100000, 100000)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/huge.webp", WebpDeclaring(16000, 16000)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/large.png", testsupport::PngDeclaring(6000, 6000)));
    const testsupport::RgbaImage photo = testsupport::MakePhoto(96, 64);
    ASSERT_TRUE(showtest::WriteBytes(dir + "/cut.jpg", FirstHalf(testsupport::EncodeJpeg(photo))));
    ASSERT_TRUE(
        showtest::WriteBytes(dir + "/cut-progressive.jpg", FirstHalf(testsupport::EncodeJpeg(photo, 92, true))));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/short.jpg", JpegDeclaring(7000, 7000)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/empty.gif", EmptyGif()));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/ten.gif", TenHugeFramesGif()));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/ten.webp", TenHugeFramesWebp()));
    ASSERT_TRUE(
        showtest::WriteBytes(dir + "/small.gif", testsupport::EncodeGif(testsupport::MakePicture(8, 8, 8, true))));
    // A device node of the null device's kind, when this process may make one: an output onto it
    // must be refused, never replace it.
    haveDevice = mknod((dir + "/device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    before = showtest::ListDirectory(dir);
  }

  std::string dir;
  bool haveDevice = false;
  std::vector<std::string> before;
};

TEST_F(HostileTest, EachIsRefusedInBoundedMemoryWithItsReasonAndLeavesNothingBehind) {
  const std::string limit = "more than the 50 million this tool decodes";
  std::vector<Hostile> cases = {
      {"EndlessDevice", Pack("/dev/zero"), "the picture /dev/zero is not a regular file (it is a character device)"},
      {"Fifo", Pack("@/fifo"), "the picture @/fifo is not a regular file (it is a FIFO)"},
      {"LargeFile", Pack("@/huge.gif"),
       "the picture @/huge.gif is 68157440 bytes, larger than 64 MiB, more than any picture, player or show needs"},
      {"EndlessStandardInput", Pack("-"), "the picture on standard input is larger than 64 MiB", "/dev/zero"},
      {"GifSecondImage", Pack("@/second.gif"),
       "the picture @/second.gif holds an image of 46000 x 46000 pixels, " + limit},
      {"Png", Pack("@/huge.png"), "the picture @/huge.png declares a picture of 30000 x 30000 pixels, " + limit},
      {"Jpeg", Pack("@/huge.jpg"), "the picture @/huge.jpg declares a picture of 60000 x 60000 pixels, " + limit},
      {"Bmp", Pack("@/huge.bmp"), "the picture @/huge.bmp declares a picture of 100000 x 100000 pixels, " + limit},
      {"Webp", Pack("@/huge.webp"), "the picture @/huge.webp declares a picture of 16000 x 16000 pixels, " + limit},
      // libjpeg warns of the missing data and would fill it with grey.
      {"JpegCutShort", Pack("@/cut.jpg"), "the picture @/cut.jpg cannot be read as a JPEG: Premature end of JPEG file"},
      {"ProgressiveJpegCutShort", Pack("@/cut-progressive.jpg"),
       "the picture @/cut-progressive.jpg cannot be read as a JPEG: Premature end of JPEG file"},
      {"JpegDataShortOfItsSize", Pack("@/short.jpg"),
       "the picture @/short.jpg cannot be read as a JPEG: Corrupt JPEG data"},
      {"EmptyGif", Pack("@/empty.gif", "@/show", {"--size", "10x10"}),
       "the picture @/empty.gif declares a picture of 0 x 0 pixels"},
      {"GifFramesPastTheWork", Pack("@/ten.gif", "@/show", {"--frame", "9"}),
       "the picture @/ten.gif needs 539 million pixels decoded to compose frame 9, more than the 300 million this "
       "tool decodes for one picture"},
      {"WebpFramesPastTheWork", Pack("@/ten.webp", "@/show", {"--frame", "9"}),
       "the picture @/ten.webp needs 539 million pixels decoded to compose frame 9, more than the 300 million this "
       "tool decodes for one picture"},
      {"OutputOnStandardOutput", Pack("@/small.gif", "/proc/self/fd/1"),
       "the output /proc/self/fd/1 is a FIFO, not a regular file: name a file to write"},
      {"OutputFifo", Pack("@/small.gif", "@/fifo"), "the output @/fifo is a FIFO, not a regular file"},
      {"OutputDirectory", Pack("@/small.gif", "@/folder"), "the output @/folder is a directory, not a regular file"},
      {"InfoOfADevice", {"info", "/dev/zero"}, "the show /dev/zero is not a regular file (it is a character device)"},
      {"TemplateFifo",
       {"pack", "--template", "@/fifo", "--image", "@/small.gif", "-o", "@/show"},
       "the template @/fifo is not a regular file (it is a FIFO)"},
  };
  // Within the pixel limit, but more than the process may have: refused like the rest, not aborted.
  if (showtest::kAddressSpaceLimitHolds)
    cases.push_back({"OutOfMemory", Pack("@/large.png"), "out of memory", "", 64ull << 20});
  if (haveDevice)
    cases.push_back({"OutputDevice", Pack("@/small.gif", "@/device"), "the output @/device is a character device"});
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::ProcessResult run = RunBounded(dir, c.args, c.inputPath, c.limit);
    EXPECT_TRUE(run.exited) << "ended by a signal or at the deadline";
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected = "quillbrook-show: " + At(dir, c.message);
    EXPECT_EQ(run.err.compare(0, expected.size(), expected), 0) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(showtest::ListDirectory(dir), before) << "a file was left behind";
  }
  struct stat info;
  ASSERT_EQ(lstat((dir + "/fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  if (haveDevice) {
    ASSERT_EQ(lstat((dir + "/device").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node was replaced";
  }
}

TEST_F(HostileTest, ALateFrameOfAnAnimationOnAHugeScreenIsComposedInBoundedMemory) {
  ASSERT_TRUE(showtest::WriteBytes(dir + "/many.gif", ManyFramesGif()));
  ASSERT_TRUE(showtest::WriteBytes(dir + "/many.webp", ManyFramesWebp()));
  for (const char* name : {"many.gif", "many.webp"}) {
    SCOPED_TRACE(name);
    const testsupport::ProcessResult run =
        RunBounded(dir, Pack("@/" + std::string(name), "@/show-" + std::string(name), {"--frame", "2999"}));
    ASSERT_TRUE(run.exited) << "still decoding at the deadline";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("7000 x 7000, frame 2999 of 3000"), std::string::npos) << run.out;
  }
}

TEST(DamagedJpeg, OnlyDamageToThePixelsIsRefused) {
  const Bytes whole = testsupport::EncodeJpeg(testsupport::MakePhoto(64, 48));
  ASSERT_EQ(memcmp(&whole[6], "JFIF", 5), 0);
  Bytes revised = whole;
  revised[11] = 2;  // JFIF 2.01: libjpeg warns of the unknown revision, and the picture is whole
  Bytes damaged = whole;
  for (size_t i = damaged.size() / 2; i < damaged.size() - 2; i++) damaged[i] = 0xFF;  // its scan cut by fill
  showtool::RgbaPicture picture;
  std::string error;
  EXPECT_TRUE(showtool::DecodePicture(revised, 0, 64, 48, picture, error)) << error;
  EXPECT_FALSE(showtool::DecodePicture(damaged, 0, 64, 48, picture, error));
  EXPECT_EQ(error.rfind("cannot be read as a JPEG: Corrupt JPEG data", 0), 0u) << error;
}

TEST_F(HostileTest, InfoDecodesOnlyTheFirstImageOfAShow) {
  // A show whose GIF has a huge second image is described, its first image counted, in bounded memory.
  showwriter::ShowSettings settings;
  settings.image.width = 20;
  settings.image.height = 10;
  Bytes show = showtest::ReadBytes(testsupport::PlayerPath());
  const Bytes block = showwriter::BuildBlock(settings, GifWithAHugeSecondImage(), (uint32_t)show.size());
  show.insert(show.end(), block.begin(), block.end());
  ASSERT_TRUE(showtest::WriteBytes(dir + "/show", show));
  const testsupport::ProcessResult run = RunBounded(dir, {"info", "@/show"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("2 images"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("REFUSED: the player would misread the GIF: it holds 2 images, not one"), std::string::npos);
}

}  // namespace
