// quillbrook-show refuses bad input with a clear message, exit code 1, and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/picture_maker.h"
#include "tests/test_show_tool_common.h"
#include "tools/show_writer.h"

namespace {

using showtest::Bytes;

// The picture of the shows below.
Bytes PictureGif() { return testsupport::EncodeGif(testsupport::MakePicture(20, 10, 8, true)); }

// An 8 x 8 BMP with the 64-byte header of OS/2 2.x and its compression 3, Huffman 1-D.
Bytes HuffmanBmp() {
  // 94 bytes: a 14-byte file header, the 64-byte information header, 8 bytes of palette and 8 of
  // picture data. Everything starts at zero, so fields not set below read as 0.
  Bytes bmp(14 + 64 + 8 + 8, 0);
  // Writes a 32-bit value low byte first, the byte order of BMP headers: put(2, 94) stores 5E 00
  // 00 00 at bytes 2 to 5.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bmp[at + i] = (uint8_t)(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, (uint32_t)bmp.size());
  put(10, 14 + 64 + 8);  // after the header and a palette of two entries
  put(14, 64);
  put(18, 8);
  put(22, 8);
  bmp[26] = 1, bmp[28] = 1;  // one plane, one bit a pixel
  // The compression field is what the case turns on. The size, planes and bit depth around it are
  // filled in plausibly so that the refusal names the compression and not some other damage.
  put(30, 3);
  // Filler, not a real Huffman stream: the tool is expected to refuse on the header, before the
  // data matters.
  for (size_t i = 14 + 64 + 8; i < bmp.size(); i++) bmp[i] = 0x5A;
  return bmp;
}

// A scratch directory holding every kind of input the refusals need. "@" in an argument stands for it.
class RefusalTest : public testing::Test {
 protected:
  // Builds good files first and then damaged copies of them, so that a case differs from a working
  // input in one respect. A failed ASSERT here keeps the test body from running on a half-filled
  // directory.
  void SetUp() override {
    dir = testsupport::ScratchDirectory("refuse");
    const Bytes player = showtest::ReadBytes(testsupport::PlayerPath());
    // The player's size serves below as the offset of the block and as the base of an index, so an
    // empty read has to stop the set-up here.
    ASSERT_FALSE(player.empty());
    const Bytes gif = PictureGif();
    ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.gif", gif));
    // The 8-byte PNG signature and the length of the first chunk, 13, with nothing after it. The
    // file is recognised as a PNG by its start and then ends before the chunk's type and data.
    ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}));
    // One plain text file serves several refusals: as a picture, as a template, and as a show
    // given to info and import.
    ASSERT_TRUE(showtest::WriteBytes(dir + "/notes.txt", Bytes{'h', 'i', '\n'}));
    // The name ends in .gif so that only the file's type, not its extension, can give the
    // directory away.
    mkdir((dir + "/folder.gif").c_str(), 0755);
    testsupport::RgbaImage clear{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0)};
    // Alpha is the last of each pixel's four bytes, so the loop touches bytes 3, 7 and so on up to
    // 255. 127 is the highest alpha still below half of 255, which puts the picture right at the
    // edge of the rule for see-through pixels.
    for (size_t i = 3; i < clear.rgba.size(); i += 4) clear.rgba[i] = 127;  // under half opaque
    ASSERT_TRUE(showtest::WriteBytes(dir + "/clear.png", testsupport::EncodePng(clear)));
    ASSERT_TRUE(showtest::WriteBytes(dir + "/huffman.bmp", HuffmanBmp()));

    // A well-formed show: the player's bytes followed directly by the block. The width and height
    // match the 20 x 10 picture of PictureGif, and BuildBlock is given the player's size because
    // that is where the block starts in the finished file.
    showwriter::ShowSettings settings;
    settings.image.width = 20;
    settings.image.height = 10;
    Bytes show = player;
    Bytes block = showwriter::BuildBlock(settings, gif, (uint32_t)player.size());
    show.insert(show.end(), block.begin(), block.end());
    ASSERT_TRUE(showtest::WriteBytes(dir + "/show", show));
    // Shows whose image record 0 does not lie inside the show: it starts past the end of the file,
    // inside the player before the block, or runs on past the end.
    const uint32_t record = (uint32_t)player.size() + showwriter::ImageRecordOffset(0);
    // Each damaged show is a fresh copy of the good one with a single field of record 0
    // overwritten. The record's place counts from the start of the file: the player's size plus
    // the record's offset inside the block.
    Bytes broken = show;
    // 0x7FFFFF00 is 2147483392, the number the ImportBrokenBlock message quotes. It is still
    // positive as a signed 32-bit value, so the refusal has to come from comparing it with the
    // file and not from its sign.
    showwriter::PutLong(broken, record + showwriter::kDataOffsetAt, 0x7FFFFF00);
    ASSERT_TRUE(showtest::WriteBytes(dir + "/broken-show", broken));
    Bytes early = show;
    // Offset 100 exists in the file but belongs to the player, so a check against the file's end
    // alone would accept it.
    showwriter::PutLong(early, record + showwriter::kDataOffsetAt, 100);
    ASSERT_TRUE(showtest::WriteBytes(dir + "/early-show", early));
    Bytes longer = show;
    // One byte more than the GIF holds, the smallest overrun; ImportDataPastTheEnd computes the
    // same length for its message.
    showwriter::PutLong(longer, record + showwriter::kDataLengthAt, (int32_t)gif.size() + 1);
    ASSERT_TRUE(showtest::WriteBytes(dir + "/long-show", longer));
    // A player with something after its code that is not zero padding.
    Bytes dirty = player;
    // The byte lies 100 before the end, and TemplateWithData expects exactly that offset in the
    // message. This needs at least 100 bytes of zero padding at the player's end; with less, the
    // change would land in the executable itself.
    dirty[dirty.size() - 100] = 0x55;
    ASSERT_TRUE(showtest::WriteBytes(dir + "/dirty-player", dirty));
    // The player without its padding: its block would be appended where it does not look.
    ASSERT_TRUE(showtest::WriteBytes(dir + "/unpadded-player",
                                     showtest::ReadBytes(std::string(QB_BINARY_DIR) + "/QuillbrookAnimator_unpadded")));
    // A copy to name as both template and output, so that a tool that failed to refuse would
    // overwrite this file and not the built player that other tests use.
    ASSERT_TRUE(showtest::WriteBytes(dir + "/player", player));
    // Three known bytes, read back at the end of the test to show that a refused command left an
    // existing output alone.
    ASSERT_TRUE(showtest::WriteBytes(dir + "/existing-show", Bytes{'o', 'l', 'd'}));
    // Has to stay the last step: a file added after this listing would count as left behind by the
    // first case.
    before = showtest::ListDirectory(dir);
  }

  std::string dir;
  // The directory's listing after the set-up, which must still hold after each case.
  std::vector<std::string> before;
};

// One command line and the start of the error it must give. The message may stop early where the
// rest does not matter, as InfoOfAPlayer does after "holds no show block".
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // what follows "quillbrook-show: ", with @ for the scratch directory
};

// Replaces every "@" and has no escape, so a case cannot contain a literal one. The inserted path
// is not scanned again: with dir "/tmp/r", "@/show" becomes "/tmp/r/show".
std::string Expand(const std::string& text, const std::string& dir) {
  std::string out;
  for (char c : text) {
    if (c == '@')
      out += dir;
    else
      out += c;
  }
  return out;
}

// A complete pack command that would be in order by default, so that a case states only what is
// wrong with it. An empty player means the built one, which is why EmptyTemplate has to spell out
// its arguments.
std::vector<std::string> PackArgs(std::vector<std::string> extra, const std::string& image = "@/picture.gif",
                                  const std::string& player = "") {
  // SetUp does not create new-show, so a tool that wrote it would change the listing.
  std::vector<std::string> args = {
      "pack", "--template", player.empty() ? testsupport::PlayerPath() : player, "--image", image, "-o", "@/new-show"};
  // The extra arguments go last. MissingValue depends on this: "--speed" then has nothing after it
  // to take as its value.
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Built once, on the first call, and kept for the life of the program, so the returned reference
// stays valid.
const std::vector<Refusal>& Refusals() {
  // Many values sit just past a limit: 620 wide, 21 sprites, speed 256, 256 bytes of message.
  // SizeOneSideTooLarge scales 20 x 10 to a height of 400, so by 40, and the resulting width of
  // 800 is what breaks the limit. Bytes in the UTF-8 messages count from 1: after "caf" the bad
  // byte is number 4. E2 98 83 is well-formed UTF-8 for U+2603, so that case gets past the
  // encoding check and fails on the character set.
  static const std::vector<Refusal> cases = {
      {"MissingPicture", PackArgs({}, "@/nothing.gif"),
       "the picture @/nothing.gif cannot be read: No such file or directory"},
      {"PictureIsADirectory", PackArgs({}, "@/folder.gif"), "the picture @/folder.gif is a directory, not a file"},
      {"NotAPicture", PackArgs({}, "@/notes.txt"),
       "the picture @/notes.txt is not a picture this tool reads (PNG, JPEG, GIF, BMP or WebP)"},
      {"CutPng", PackArgs({}, "@/picture.png"),
       "the picture @/picture.png cannot be read as a PNG: the file ends early"},
      {"SizeTooLarge", PackArgs({"--size", "620x10"}), "--size must be WxH from 1x1 to 619x479, not \"620x10\""},
      {"SizeOneSideTooLarge", PackArgs({"--size", "x400"}),
       "the picture @/picture.gif would be 800 x 400 at --size x400, more than the player's 619 x 479"},
      {"SizeNoSide", PackArgs({"--size", "x"}), "--size must be WxH from 1x1 to 619x479, not \"x\""},
      {"SecondImage", PackArgs({"--image", "@/picture.gif"}), "--image is given twice: give it once"},
      {"WhollySeeThrough", PackArgs({}, "@/clear.png"),
       "the picture @/clear.png is wholly see-through (no pixel is half opaque or more)"},
      {"HuffmanBmp", PackArgs({}, "@/huffman.bmp"),
       "the picture @/huffman.bmp is a Huffman 1D-compressed BMP picture, which this tool does not decode"},
      {"OutputInProc",
       {"pack", "--template", testsupport::PlayerPath(), "--image", "@/picture.gif", "-o", "/proc/self/comm"},
       "the output /proc/self/comm is a process's file, not a file to write"},
      {"SizeAndFit", PackArgs({"--size", "20x10", "--fit"}),
       "--fit and --size cannot go together: --size gives the size itself"},
      {"NoSuchFrame", PackArgs({"--frame", "1"}),
       "the picture @/picture.gif holds 1 frame: there is no frame 1 (frames count from 0)"},
      {"Dither", PackArgs({"--dither", "yes"}), "--dither must be on or off, not \"yes\""},
      {"ColourNotHex", PackArgs({"--text-colour", "#ffd7"}),
       "--text-colour must be a colour #rrggbb or a palette index from 0 to 255, not \"#ffd7\""},
      {"MessageNotUtf8", PackArgs({"--message", "caf\xE9 au lait"}),
       "the message is not UTF-8: byte 4 (0xE9) does not begin a whole character"},
      {"MessageCutInsideACharacter", PackArgs({"--message", "caf\xC3"}),
       "the message is not UTF-8: byte 4 (0xC3) does not begin a whole character"},
      {"MessageTooLong", PackArgs({"--message", std::string(256, 'x')}),
       "the message is 256 bytes long; a show holds at most 255"},
      {"MessageCharacter", PackArgs({"--message", "snow \xE2\x98\x83"}),
       "the message holds the character U+2603, which a show's single-byte (Windows-1252) text cannot hold"},
      {"TooManySprites", PackArgs({"--sprites", "21"}), "--sprites must be a whole number from 0 to 20, not \"21\""},
      {"NegativeSprites", PackArgs({"--sprites", "-1"}), "--sprites must be a whole number from 0 to 20, not \"-1\""},
      {"SpeedTooHigh", PackArgs({"--speed", "256"}), "--speed must be a whole number from 0 to 255, not \"256\""},
      {"HeightZero", PackArgs({"--height", "0"}), "--height must be a whole number from 1 to 255, not \"0\""},
      {"HeightNotANumber", PackArgs({"--height", "12px"}),
       "--height must be a whole number from 1 to 255, not \"12px\""},
      {"Background", PackArgs({"--background", "256"}),
       "--background must be a colour #rrggbb or a palette index from 0 to 255, darkest, not \"256\""},
      {"TextColour", PackArgs({"--text-colour", "300"}),
       "--text-colour must be a colour #rrggbb or a palette index from 0 to 255, not \"300\""},
      {"Transparent", PackArgs({"--transparent", "999"}),
       "--transparent must be a colour #rrggbb or a palette index from 0 to 255, auto, none, not \"999\""},
      {"Face", PackArgs({"--face", "Helvetica"}),
       "--face must be one of Arial, Times, \"Courier New\", \"Comic Sans MS\", Impact; not \"Helvetica\""},
      {"Place", PackArgs({"--place", "left"}), "--place must be top, middle or bottom, not \"left\""},
      {"Collisions", PackArgs({"--collisions", "yes"}), "--collisions must be on or off, not \"yes\""},
      {"MissingValue", PackArgs({"--speed"}), "--speed needs a value"},
      {"FlagWithValue", PackArgs({"--bold=1"}), "--bold takes no value"},
      {"UnknownOption", PackArgs({"--colour", "3"}),
       "unknown option --colour for pack (see quillbrook-show pack --help)"},
      {"StrayArgument", PackArgs({"extra"}),
       "unexpected argument \"extra\" for pack (see quillbrook-show pack --help)"},
      {"EmptyTemplate",
       {"pack", "--template=", "--image", "@/picture.gif", "-o", "@/new-show"},
       "missing --template PLAYER: the bare player to pack the show onto"},
      {"NoOutput",
       {"pack", "--template", testsupport::PlayerPath(), "--image", "@/picture.gif"},
       "missing --output SHOW (or -o SHOW): the show file to write"},
      {"MissingTemplate", PackArgs({}, "@/picture.gif", "@/no-player"),
       "the template @/no-player cannot be read: No such file or directory"},
      {"TemplateNotAPlayer", PackArgs({}, "@/picture.gif", "@/notes.txt"),
       "the template @/notes.txt is not a player executable (neither an ELF nor a PE file)"},
      {"TemplateWithABlock", PackArgs({}, "@/picture.gif", "@/show"),
       "the template @/show already carries a show block (at offset " + std::to_string(QB_TEST_SHOW_BLOCK_OFFSET) +
           "): pack onto the bare player, or move this show onto another player with import"},
      {"TemplateWithData", PackArgs({}, "@/picture.gif", "@/dirty-player"),
       "the template @/dirty-player has data after the end of its executable (at offset " +
           std::to_string(QB_TEST_SHOW_BLOCK_OFFSET - 100) + "): it is not a bare player"},
      {"TemplateNotPadded", PackArgs({}, "@/picture.gif", "@/unpadded-player"),
       "the template @/unpadded-player is not padded to its show block offset"},
      {"OutputReplacesTemplate",
       {"pack", "--template", "@/player", "--image", "@/picture.gif", "-o", "@/player"},
       "the output @/player would replace the template"},
      {"OutputReplacesPicture",
       {"pack", "--template", testsupport::PlayerPath(), "--image", "@/picture.gif", "-o", "@/picture.gif"},
       "the output @/picture.gif would replace the picture"},
      {"OutputDirectoryMissing",
       {"pack", "--template", testsupport::PlayerPath(), "--image", "@/picture.gif", "-o", "@/no-dir/show"},
       "cannot write @/no-dir/show: No such file or directory"},
      {"ExistingOutputKept",
       {"pack", "--template", testsupport::PlayerPath(), "--image", "@/notes.txt", "-o", "@/existing-show"},
       "the picture @/notes.txt is not a picture"},
      {"ExistingOutputKeptOnImport",
       {"import", "@/broken-show", "-o", "@/existing-show", "--template", testsupport::PlayerPath()},
       "@/broken-show has a show block signature"},
      {"InfoWithoutBlock",
       {"info", "@/notes.txt"},
       "@/notes.txt holds no show block (no \"QuillbrookAnimator\" signature after its executable)"},
      {"InfoOfAPlayer",
       {"info", testsupport::PlayerPath()},
       std::string(testsupport::PlayerPath()) + " holds no show block"},
      {"InfoMissing", {"info", "@/nothing"}, "the show @/nothing cannot be read: No such file or directory"},
      {"InfoNoOperand", {"info"}, "missing SHOW: the show file to describe"},
      {"ImportWithoutBlock",
       {"import", "@/notes.txt", "-o", "@/new-show", "--template", testsupport::PlayerPath()},
       "@/notes.txt holds no show block"},
      {"ImportBrokenBlock",
       {"import", "@/broken-show", "-o", "@/new-show", "--template", testsupport::PlayerPath()},
       "@/broken-show has a show block signature at offset " + std::to_string(QB_TEST_SHOW_BLOCK_OFFSET) +
           ", but its image record 0 points outside the show (data offset 2147483392)"},
      {"ImportDataBeforeTheBlock",
       {"import", "@/early-show", "-o", "@/new-show", "--template", testsupport::PlayerPath()},
       "@/early-show has a show block signature at offset " + std::to_string(QB_TEST_SHOW_BLOCK_OFFSET) +
           ", but its image record 0 points outside the show (data offset 100)"},
      {"ImportDataPastTheEnd",
       {"import", "@/long-show", "-o", "@/new-show", "--template", testsupport::PlayerPath()},
       "@/long-show has a show block signature at offset " + std::to_string(QB_TEST_SHOW_BLOCK_OFFSET) +
           ", but its image record 0 has a data length (" + std::to_string(PictureGif().size() + 1) +
           ") that does not fit the file"},
      {"ImportOutputReplacesTemplate",
       {"import", "@/show", "-o", "@/player", "--template", "@/player"},
       "the output @/player would replace the template"},
      {"ImportOntoAShow",
       {"import", "@/show", "-o", "@/new-show", "--template", "@/show"},
       "the template @/show already carries a show block"},
      {"ImportEmptyTemplate",
       {"import", "@/show", "-o", "@/new-show", "--template="},
       "missing --template PLAYER: the bare player to pack the show onto"},
      {"UnknownCommand",
       {"unpack", "x"},
       "unknown command \"unpack\" (the commands are pack, info, import, preview, install and uninstall; see "
       "quillbrook-show --help)"},
  };
  return cases;
}

// The cases share one directory and one listing, so they rely on each other leaving nothing. A
// file left by one case also fails the listing check of those after it; the first failure is the
// one to look at.
TEST_F(RefusalTest, EachRefusalSaysWhyAndWritesNothing) {
  for (const Refusal& c : Refusals()) {
    // Adds the case's name to failures inside the loop, which would otherwise all point at the
    // same lines.
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, dir));
    testsupport::ProcessResult run = showtest::RunTool(args);
    // An exit code means something only if the process ended by itself. A crash stops the whole
    // test here, with the remaining cases not run.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected = "quillbrook-show: " + Expand(c.message, dir);
    // Compares only the beginning of the error text, as long as the expected one; an error shorter
    // than that fails too.
    EXPECT_EQ(run.err.compare(0, expected.size(), expected), 0) << run.err;
    // The first newline must also be the last character, so the message is one finished line.
    // Empty text would pass this line, since npos equals 0 - 1 in size_t, but it has already
    // failed the comparison above.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(showtest::ListDirectory(dir), before) << "a file was left behind";
  }
  // The listing need not show a file rewritten under the same name, so the contents are compared
  // as well. One look after the loop covers both cases that name this output, pack and import.
  EXPECT_EQ(showtest::ReadBytes(dir + "/existing-show"), (Bytes{'o', 'l', 'd'}));
}

// Without a command there is no single mistake to name, so the usage text is looked for anywhere
// in the error output and the "quillbrook-show: " beginning is not required.
TEST(ShowToolUsage, NoCommandPrintsTheUsageAndFails) {
  testsupport::ProcessResult run = showtest::RunTool({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Usage:"), std::string::npos);
}

}  // namespace
