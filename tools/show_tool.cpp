// The quillbrook-show command: pack a show onto a player, describe a show, move a show onto another player.
#include "tools/show_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <utility>

#include "tools/gif_check.h"
#include "tools/picture_input.h"
#include "tools/screensaver_install.h"
#include "tools/show_file.h"
#include "tools/show_picture.h"
#include "tools/show_writer.h"
#include "tools/tool_args.h"

namespace showtool {
namespace {

using showwriter::Bytes;
using showwriter::GetLong;
using showwriter::kFaceCount;
using showwriter::kHostBlockOffset;
using showwriter::kNoSeeThrough;
using showwriter::kPlayedSprites;
using showwriter::kWindowsBlockOffset;

// Printed in two ways by RunShowTool: on the normal output with exit code 0 when help is asked
// for, and on the error output with exit code 1 when no command is given.
const char kGeneralHelp[] =
    "quillbrook-show: makes and inspects QuillbrookAnimator shows.\n"
    "\n"
    "A show is a player with a show block appended: the show's settings, its message and one\n"
    "GIF picture. The same command makes shows for the Linux player (build/host/QuillbrookAnimator)\n"
    "and for the Windows player (QuillbrookAnimator.scr).\n"
    "\n"
    "Usage:\n"
    "  quillbrook-show pack [--template PLAYER] --image PICTURE -o SHOW [settings]\n"
    "  quillbrook-show info SHOW [--palette]\n"
    "  quillbrook-show import OLD-SHOW -o SHOW [--template PLAYER]\n"
    "  quillbrook-show preview SHOW -o PREVIEW.gif [--seconds S]\n"
    "  quillbrook-show install SHOW [--name NAME]   the screen saver (see install --help)\n"
    "  quillbrook-show uninstall SHOW\n"
    "  quillbrook-show COMMAND --help      more about one command\n"
    "  quillbrook-show --version\n";

// The limits and the defaults in square brackets are plain text, not built from constants such as
// kMaxPictureWidth or kPlayedSprites. Changing a limit in the code leaves this text as it was, so
// the two have to be changed together.
const char kPackHelp[] =
    "Usage: quillbrook-show pack [--template PLAYER] --image PICTURE -o SHOW [settings]\n"
    "\n"
    "Writes SHOW: a copy of the bare player PLAYER with a show block appended at its end, where\n"
    "the player looks for it. SHOW is executable when PLAYER is. PLAYER is a file, or linux (the\n"
    "default) or windows: the Linux or the Windows player that came with this tool.\n"
    "\n"
    "The picture is a PNG, JPEG, GIF, BMP or WebP file (or - for standard input), at most 64 MiB.\n"
    "A picture larger than the player shows (619 x 479) becomes a sprite with room to bounce: scaled\n"
    "down, keeping its shape, to at most half the screen's width and height, and so that all its\n"
    "copies together cover at most half the screen (four copies of a photo: about 220 x 165).\n"
    "A GIF that fits keeps its own pixels and palette; other pictures are reduced to 256 colours,\n"
    "with the show's background, text and see-through colours as exact entries of their own.\n"
    "\n"
    "Picture:\n"
    "  --frame N             the frame of an animated GIF or WebP, from 0 [0]\n"
    "  --fit                 a picture larger than 619 x 479 fills the screen instead\n"
    "  --size WxH            scale to exactly W x H pixels, at most 619 x 479; Wx or xH gives one\n"
    "                        side and keeps the picture's shape\n"
    "  --dither on|off       dither the reduced colours (Floyd-Steinberg) [on]\n"
    "Colours (#rrggbb, or an index 0 to 255 of the show's palette):\n"
    "  --background B        the screen behind the sprites: a colour, an index, or darkest (the\n"
    "                        palette's darkest colour, found by the player) [the picture's darkest\n"
    "                        colour, or black or white when most of the picture stands out from it\n"
    "                        less than 2:1]\n"
    "  --text-colour C       the message's colour (--text-color too) [of the colours at least 4.5:1\n"
    "                        against the background, the one that reads best where the message runs:\n"
    "                        against the background and over the sprites]\n"
    "  --transparent T       what is see-through in the picture: a colour, an index, auto (the\n"
    "                        picture's own: a GIF's see-through index, or pixels less than half\n"
    "                        opaque) or none [auto; a picture wholly see-through is refused]\n"
    "  --delivered           the delivered show's colours: background 0, text 250, see-through 250\n"
    "Show:\n"
    "  --message TEXT        the scrolling message in UTF-8, at most 255 bytes once stored as\n"
    "                        Windows-1252 [QuillbrookAnimator]\n"
    "  --sprites N           moving copies of the picture, 0 to 20 [4]\n"
    "  --collisions on|off   whether the copies push each other away [on]\n"
    "  --speed N             pixels the message moves per frame, 0 to 255 [2]\n"
    "  --face NAME           Arial, Times, \"Courier New\", \"Comic Sans MS\" or Impact [Arial]\n"
    "  --height N            font height in pixels, 1 to 255 [50]\n"
    "  --bold                bold letters [normal weight]\n"
    "  --italic              italic letters [upright]\n"
    "  --place WHERE         where the message runs: top, middle or bottom [bottom]\n"
    "  -o, --output SHOW     the show file to write (a new or regular file)\n"
    "\n"
    "Nothing is written when a check fails; the exit code is then 1.\n";

const char kInfoHelp[] =
    "Usage: quillbrook-show info SHOW [--palette]\n"
    "\n"
    "Finds the show block in SHOW (a show made by pack or import, or a development build's\n"
    "file.dat) and prints every field of its header, the GIF's size, interlacing and colours,\n"
    "and what the player would refuse or limit.\n"
    "  --palette             also list the palette: index, colour, and how many pixels use it\n";

const char kImportHelp[] =
    "Usage: quillbrook-show import OLD-SHOW -o SHOW [--template PLAYER]\n"
    "\n"
    "Takes the show block out of OLD-SHOW, a show made for a player of another length, and\n"
    "writes it onto the bare player PLAYER as SHOW, with every image's data offset moved by the\n"
    "difference, so that PLAYER finds the picture (linux, the default, or windows: a player that came\n"
    "with this tool, as for pack). The block is found by its signature and checked\n"
    "before anything is written; the picture is kept byte for byte.\n";

// The player a show is packed onto: --template's file, or one of the players this tool came with, named
// linux (the default) or windows. They stand beside a build's tool (build/host, and the Windows build in
// build/windows), and in lib/quillbrook of an install beside its bin folder: found by the tool's own path,
// never by PATH. A file named linux or windows in the current folder is ./linux or ./windows.
std::string TemplateOf(const Options& o) {
  // A missing option and an empty one differ: without --template the name becomes linux, while
  // --template "" stays empty and is refused on the next line instead of falling back to the
  // default.
  std::string name = o.Has("--template") ? o.Get("--template") : "linux";
  if (name.empty()) Refuse("missing --template PLAYER: the bare player to pack the show onto");
  // Other names go back untouched as file paths, with no test that the file exists; the caller's
  // ReadInput is the first to open it. Since the comparison is exact, ./linux also leaves here as
  // a path.
  if (name != "linux" && name != "windows") return name;
  const std::string dir = showwriter::OwnFolder();
  const bool linux = name == "linux";
  // The Linux player standing beside the tool is the sign of a build folder. It is looked for even
  // when the Windows player is asked for, because it decides which of the two folder layouts the
  // path is made from.
  std::string beside = dir + "/QuillbrookAnimator";
  // With the tool in /w/build/host and a player beside it, linux gives
  // /w/build/host/QuillbrookAnimator and windows gives /w/build/windows/QuillbrookAnimator.scr.
  // With the tool in /usr/bin and no player there, cutting the last folder off gives
  // /usr/lib/quillbrook/QuillbrookAnimator, with .scr added for windows.
  std::string player = access(beside.c_str(), F_OK) == 0
                           ? (linux ? beside : dir.substr(0, dir.rfind('/')) + "/windows/QuillbrookAnimator.scr")
                           : dir.substr(0, dir.rfind('/')) + "/lib/quillbrook/QuillbrookAnimator" + (linux ? "" : ".scr");
  // The finished path is tested here so that the refusal can name the place searched, and can say
  // that it was the default when the user never chose a template.
  if (access(player.c_str(), F_OK) != 0)
    Refuse("no " + std::string(linux ? "Linux" : "Windows") + " player at " + player +
           (o.Has("--template") ? "" : " (the default template)") + ": name one with --template PLAYER");
  return player;
}

// Why the template cannot take a block, as a refusal; its length is where the block goes.
void CheckTemplate(const std::string& path, const Bytes& player) {
  // An empty text means that the player can take a block. Otherwise the text is the tail of a
  // sentence, which the refusal completes with the template's path.
  std::string problem = TemplateProblem(player);
  if (!problem.empty()) Refuse("the template " + path + " " + problem);
  // Data offsets are stored as signed 32-bit numbers counted from the start of the file. Half of
  // INT32_MAX, 1073741823 bytes, is already refused here, which leaves about as much room again
  // for the block; Pack and Import test the whole size once more after appending it.
  if (player.size() >= (size_t)INT32_MAX / 2) Refuse("the template " + path + " is too large for a show's offsets");
}

// Gives a note and never refuses: Pack and Import call it after the show has been written, and the
// exit code stays 0.
void NoteWindowsOffset(const Bytes& player, uint64_t blockOffset, std::ostream& err) {
  // Limited to Windows executables, since the offset compared here is that player's own. For a
  // Linux player the matching remark is made by PrintShow, against kHostBlockOffset.
  if (ReadExecutable(player).kind == ExecutableKind::Pe && blockOffset != kWindowsBlockOffset)
    err << "note: the show block stands at offset " << blockOffset << "; the Windows player as built reads it at "
        << kWindowsBlockOffset << ", so only a player built with that other offset plays this show\n";
}

// --- pack ---------------------------------------------------------------------------------

int Pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The first list holds the options that carry a value, the second the bare switches. A new
  // option has to be entered here as well as in the code that reads it below.
  Options o = ParseOptions(
      args, "pack",
      {"--template", "--image", "--output", "--message", "--sprites", "--collisions", "--speed", "--face", "--height",
       "--place", "--background", "--text-colour", "--transparent", "--frame", "--size", "--dither"},
      {"--bold", "--italic", "--fit", "--delivered"});
  // Tested before the required options, so that "pack --help" works without a picture or an
  // output.
  if (o.help) {
    out << kPackHelp;
    return 0;
  }
  OnlyOperands(o, 0, "pack");
  const std::string templatePath = TemplateOf(o);
  const std::string imagePath = RequireOne(o, "--image", "PICTURE: the show's picture");
  const std::string outputPath = RequireOne(o, "--output", "SHOW (or -o SHOW): the show file to write");

  PackOptions pack;
  // Ties each option that carries text to its field in PackOptions. The loop below assigns the
  // ones given on the command line and leaves the others as PackOptions set them up, so an option
  // that was left out can still be told from one typed with its default value.
  const std::pair<const char*, PackOptions::Text*> texts[] = {{"--message", &pack.message},
                                                              {"--face", &pack.face},
                                                              {"--height", &pack.height},
                                                              {"--place", &pack.place},
                                                              {"--text-colour", &pack.textColour},
                                                              {"--background", &pack.background},
                                                              {"--transparent", &pack.seeThrough},
                                                              {"--sprites", &pack.sprites},
                                                              {"--collisions", &pack.collisions},
                                                              {"--speed", &pack.speed},
                                                              {"--size", &pack.size},
                                                              {"--dither", &pack.dither}};
  for (const auto& [name, field] : texts)
    if (o.Has(name)) *field = o.Get(name);
  pack.bold = o.Has("--bold");
  pack.italic = o.Has("--italic");
  pack.fit = o.Has("--fit");
  pack.delivered = o.Has("--delivered");
  std::string error;
  // The settings are checked before any file is read, so a mistyped value is refused without
  // loading the player or waiting for a picture on standard input.
  if (!CheckPackOptions(pack, error)) Refuse(error);
  // Kept out of PackOptions because the frame is chosen while the picture is being read, before
  // MakeShow sees the settings.
  const int frame = Number(o, "--frame", 0, 0, 65535);

  const Bytes player = ReadInput(templatePath, "template");
  CheckTemplate(templatePath, player);
  // The template is meant to serve for many shows. Writing over it would leave a player that
  // already carries a block in place of the bare one, and the next test protects the user's
  // picture in the same way. Both stand before the write, so a refusal leaves the files untouched.
  if (SameFile(outputPath, templatePath)) Refuse("the output " + outputPath + " would replace the template");
  if (SameFile(outputPath, imagePath)) Refuse("the output " + outputPath + " would replace the picture");
  OutputTarget(outputPath);
  const Bytes pictureBytes = ReadInput(imagePath, "picture");
  MakerPicture picture;
  PreparedGif gif;
  // The name is fitted into the sentences of the messages: "-" reads as "the picture on standard
  // input" followed by the error. It has to be set before MakeShow, which takes the picture over
  // by move; after that call the picture must not be read again.
  picture.name = imagePath == "-" ? "on standard input" : imagePath;
  if (!ReadShowPicture(pictureBytes, frame, picture, gif, error)) Refuse("the picture " + picture.name + " " + error);
  MadeShow made;
  // The player's length is passed because the block will start right there and its data offsets
  // count from the start of the whole file. A block made for a player of 100000 bytes therefore
  // fits no player of another length without the shifting that Import does.
  if (!MakeShow(pack, std::move(picture), (uint32_t)player.size(), made, error)) Refuse(error);

  // A copy, because the player's own bytes and length are still needed for the report and the
  // Windows note further down.
  Bytes show = player;
  show.insert(show.end(), made.block.begin(), made.block.end());
  // The limit applies to player and block together, which the earlier test of the player alone
  // could not cover. It stands before WriteOutput, so a show that is too large leaves no file
  // behind.
  if (show.size() > (size_t)INT32_MAX) Refuse("the show would be too large for its offsets");
  WriteOutput(outputPath, show, ModeOf(templatePath, 0755));

  // Reporting starts after the write has succeeded. The description goes to the normal output,
  // notes and warnings to the error output, and none of them changes the exit code.
  out << outputPath << ": " << show.size() << " bytes: " << templatePath << " (" << player.size()
      << " bytes) with a show block at offset " << player.size() << "\n";
  for (const auto& line : made.report) out << line << "\n";
  for (const auto& note : made.notes) err << "note: " << note << "\n";
  NoteWindowsOffset(player, player.size(), err);
  for (const auto& w : made.warnings) err << "warning: " << w << "\n";
  return 0;
}

// --- info ---------------------------------------------------------------------------------

std::string Printable(const std::string& text) {
  // Puts the message between quotes on one line, with bytes outside printable ASCII as hex
  // escapes. The bytes a " b and 0xE9 come out as "a\"b\xe9", so control characters cannot disturb
  // the terminal and the stored bytes can still be read off.
  std::string shown;
  // Read as unsigned because a plain char may be signed: 0xE9 would then be negative, and would
  // print as ffffffe9 in the hex form below.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += (char)c;
    } else if (c >= 0x20 && c < 0x7F) {
      shown += (char)c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  return "\"" + shown + "\"";
}

// What info reads of a show: the file, its block, and the picture record 0 points at.
struct ShowReading {
  std::string path;
  // Kept apart from the bytes so that PrintShow can report the length without being handed the
  // file.
  uint64_t fileSize = 0;
  ExecutableInfo exe;
  BlockSearch search;
  // The block's start, taken from search.offset. It is the value compared with the offsets at
  // which the players look.
  uint32_t at = 0;
  showwriter::BlockFields block;
  bool dataInside = false;  // record 0's data starts inside the file and is not empty
  Bytes gif;                // that data, cut at the file's end
  // Filled when dataInside is true; before using it, check that and IsGif, as Judge and PrintShow
  // do.
  GifLayout layout;
  bool sized = false;       // the GIF's image is small enough to be decoded here
  int usedColours = -1;     // palette indices the GIF's image uses; -1 when giflib cannot decode it
  // Meaningful when usedColours is not -1.
  long pixels[256] = {};    // how many of its pixels each index has
  bool hasPalette = false;  // the file holds a whole 256-entry table where the player loads it
  // Points into the file's bytes given to ReadShow and owns nothing, so those bytes must outlive
  // the reading. It stays null while hasPalette is false.
  const uint8_t* palette = nullptr;
};

// A GIF opens with a 6-byte signature and version and a 7-byte screen descriptor, 13 bytes in all.
// The length is tested first so that memcmp never reads past a shorter piece of data.
bool IsGif(const Bytes& gif) { return gif.size() >= 13 && memcmp(gif.data(), "GIF", 3) == 0; }

// Works in stages and returns early when a stage has nothing to build on: first the block, then
// the data of record 0, then the GIF and its palette. Later fields keep their defaults, and Judge
// and PrintShow repeat the same tests in the same order before using them.
ShowReading ReadShow(const std::string& path, const Bytes& file) {
  ShowReading r;
  r.path = path;
  r.fileSize = file.size();
  // Info also describes damaged blocks: Judge tests search.found and reports search.problem, so a
  // block that comes back from here need not have passed every check. Import makes this call
  // without the third argument.
  r.search = RequireShowBlock(file, path, true);
  r.at = (uint32_t)r.search.offset;
  r.exe = ReadExecutable(file);
  showwriter::ReadBlock(file, r.at, r.block);

  const showwriter::RecordFields& record = r.block.records[0];
  // Widened to 64 bits because both numbers come from the file: sums and comparisons with the
  // file's size then cannot overflow, and a negative offset stays negative.
  const int64_t dataOffset = record.dataOffset, dataLength = record.dataLength;
  r.dataInside = dataOffset >= 0 && dataOffset < (int64_t)file.size() && dataLength > 0;
  if (!r.dataInside) return r;
  // A length reaching past the end is cut instead of refused. In a file of 1000 bytes, an offset
  // of 900 with a length of 300 gives the last 100 bytes.
  const int64_t length = std::min<int64_t>(dataLength, (int64_t)file.size() - dataOffset);
  r.gif.assign(file.begin() + dataOffset, file.begin() + dataOffset + length);
  r.layout = ReadGifLayout(r.gif);
  if (!IsGif(r.gif)) return r;
  // The size is whatever the file claims, so it is held to the player's limits before the pixels
  // are decoded.
  r.sized = r.layout.width <= kMaxPictureWidth && r.layout.height <= kMaxPictureHeight;
  std::string error;
  if (r.sized && ReadGifImages(
                     r.gif, 1,
                     [&](const GifScreen&, const GifImage& image) {
                       // The index is one byte, so it cannot leave the 256 counters.
                       for (uint8_t index : image.pixels) r.pixels[index]++;
                     },
                     error)) {
    // The -1 is replaced after a successful decoding, which keeps "not decoded" apart from a
    // count. Each index with at least one pixel then adds one: 10 pixels of index 0 and 5 of index
    // 7 make 2.
    r.usedColours = 0;
    for (long count : r.pixels) r.usedColours += count > 0;
  }
  // The table follows the 13 opening bytes and takes 256 entries of 3 bytes. It is measured
  // against the whole file, not against the cut GIF data: for data at offset 5000 the file must
  // have at least 5781 bytes.
  r.hasPalette = dataOffset + 13 + 768 <= (int64_t)file.size();
  if (r.hasPalette) r.palette = &file[dataOffset + 13];
  return r;
}

// Call this when hasPalette is true. Without a fixed background the index has to be searched for
// in the palette, which is null otherwise.
int ShownBackground(const ShowReading& r) {
  const showwriter::ShowSettings& s = r.block.settings;
  return s.fixedBackground ? s.backgroundIndex : PaletteDarkest(r.palette);
}

// The palette the player loads: each entry, its colour, how many pixels use it, and its role.
void PrintPalette(const ShowReading& r, int background, int transparent, std::ostream& out) {
  const int text = r.block.settings.textColorIndex;
  out << "palette            index  colour   pixels\n";
  // One index may have several roles, so the tests are independent and a row can end in both
  // "text" and "see-through". A transparent value outside 0 to 255 matches no row.
  for (int i = 0; i < 256; i++) {
    char line[64];
    snprintf(line, sizeof line, "                   %5d  %s  %6ld", i, HexColour(PaletteColour(r.palette, i)).c_str(),
             r.pixels[i]);
    out << line;
    if (i == background) out << "  background";
    if (i == text) out << "  text";
    if (i == transparent) out << "  see-through";
    if (i == showwriter::kTextKeyIndex) out << "  (key of the text surface)";
    out << "\n";
  }
}

struct Judgement {
  // The two lists are independent and a show may have entries in both. They shape the printed
  // lines, not the exit code of info.
  std::vector<std::string> refused, limited;
};

// What the player would refuse (it would say "corrupt header" or misread the picture) or limit.
Judgement Judge(const ShowReading& r) {
  // Gathers as many findings as it can instead of stopping at the first, and returns early where
  // the GIF's data cannot be examined any further.
  Judgement j;
  const showwriter::ShowSettings& s = r.block.settings;
  const showwriter::RecordFields& record = r.block.records[0];
  // Judging goes on after this finding, since the fields that were read can still explain what
  // else is wrong.
  if (!r.search.found) j.refused.push_back("the block is damaged: " + r.search.problem);
  if (r.exe.kind == ExecutableKind::Pe && r.at != kWindowsBlockOffset)
    j.refused.push_back("the Windows player, built with its default offset, reads its show block at offset " +
                        std::to_string(kWindowsBlockOffset) + ", not " + std::to_string(r.at) +
                        ": it would say \"corrupt header\"");
  if (r.exe.kind == ExecutableKind::Unknown && r.at != 0)
    j.limited.push_back("a development build reads file.dat from offset 0, but this block stands at " +
                        std::to_string(r.at));

  if (s.spriteCount > kPlayedSprites)
    j.limited.push_back("spriteCount " + std::to_string(s.spriteCount) + " is more than the player's " +
                        std::to_string(kPlayedSprites) + " sprites");
  // Faces are numbered from 1, so 0 names none. PrintShow relies on the same range when it takes
  // kFaceNames[face - 1].
  if (s.fontFace < 1 || s.fontFace > kFaceCount)
    j.limited.push_back("fontFace " + std::to_string(s.fontFace) +
                        " names no font: the message is drawn in the default font");
  if (s.fontWeight != 1 && s.fontWeight != 2)
    j.limited.push_back("fontWeight " + std::to_string(s.fontWeight) + " is neither 1 (normal) nor 2 (bold)");
  if (s.scrollSpeed == 0) j.limited.push_back("scrollSpeed 0: the message never comes into view");
  if (s.message.empty()) j.limited.push_back("the message is empty");

  // This is the size written in the show's record. The GIF carries a size of its own, and the two
  // are compared further down once the data is known to be a GIF.
  if (record.width < 1 || record.width > kMaxPictureWidth || record.height < 1 || record.height > kMaxPictureHeight)
    j.refused.push_back("image 0 is " + std::to_string(record.width) + " x " + std::to_string(record.height) +
                        "; the player takes 1 x 1 to " + std::to_string(kMaxPictureWidth) + " x " +
                        std::to_string(kMaxPictureHeight) + " and says \"corrupt header\" otherwise");
  if (record.transparentIndex != kNoSeeThrough && (record.transparentIndex < 0 || record.transparentIndex > 255))
    j.limited.push_back("transparentIndex " + std::to_string(record.transparentIndex) +
                        " is neither a palette index nor " + std::to_string(kNoSeeThrough) + " (none)");
  if (record.imageType != 'g')
    j.limited.push_back("imageType is not 'g': the picture is not decoded and its palette not loaded");

  // Without data the layout holds nothing but its defaults, and testing it would report problems
  // of a GIF that was never read. Hence the return.
  if (!r.dataInside) {
    j.refused.push_back("image 0's data (offset " + std::to_string(record.dataOffset) + ", length " +
                        std::to_string(record.dataLength) + ") lies outside the file");
    return j;
  }
  if (!IsGif(r.gif)) {
    j.refused.push_back("image 0's data does not begin with \"GIF\": no picture is decoded");
    return j;
  }
  for (const auto& problem : PlayerGifProblems(r.layout))
    j.refused.push_back("the player would misread the GIF: " + problem);
  // usedColours is also -1 when the image was too large to be tried. The test of r.sized keeps
  // such a picture from being called damaged.
  if (r.sized && r.usedColours < 0) j.limited.push_back("giflib cannot decode the GIF: its pixels are damaged");
  if (r.layout.width != record.width || r.layout.height != record.height)
    j.limited.push_back("the GIF's image is " + std::to_string(r.layout.width) + " x " +
                        std::to_string(r.layout.height) + ", image 0 says " + std::to_string(record.width) + " x " +
                        std::to_string(record.height));
  const int transparent = record.transparentIndex;
  // If a single index is in use and it is the see-through one, nothing of the picture is left to
  // draw. The range test comes before the counter is read, because transparentIndex may also be
  // kNoSeeThrough or a stray number from the file.
  if (r.usedColours == 1 && transparent >= 0 && transparent <= 255 && r.pixels[transparent] > 0)
    j.limited.push_back("every pixel of the picture is see-through (index " + std::to_string(transparent) +
                        "): the sprites cannot be seen");
  // These warnings compare palette colours, so they need the whole table. They count as limits,
  // because the show still plays with poor colours.
  if (r.hasPalette)
    for (const auto& w : ColourWarnings(r.palette, s.fixedBackground != 0, s.backgroundIndex, s.textColorIndex))
      j.limited.push_back(w);
  return j;
}

// Prints the fields as they are stored, even when they are out of range, and puts the judgement
// last. The descriptions in brackets therefore have to cope with any value.
void PrintShow(const ShowReading& r, const Judgement& j, bool palette, std::ostream& out) {
  const showwriter::ShowSettings& s = r.block.settings;
  out << r.path << ": " << r.fileSize << " bytes, " << KindName(r.exe.kind) << "\n";
  out << "show block at offset " << r.at;
  if (r.exe.kind != ExecutableKind::Unknown) out << " (the executable's own bytes end at " << r.exe.end << ")";
  out << "\n";
  // A remark in the listing and not a finding of Judge, so the closing line may still say that the
  // player takes the show.
  if (r.exe.kind == ExecutableKind::Elf && r.at != kHostBlockOffset)
    out << "  (a host player finds it only if built with kShowBlockOffset " << r.at << "; the default is "
        << kHostBlockOffset << ")\n";

  out << "  signature        \"" << s.signature << "\"\n";
  out << "  headerWord       " << s.headerWord << "\n";
  // All the records are listed, although the judgement and the GIF details concern record 0 alone.
  for (int i = 0; i < showwriter::kRecordCount; i++) {
    const showwriter::RecordFields& record = r.block.records[i];
    out << "  image " << i << "          width " << record.width << ", height " << record.height
        << ", transparentIndex " << record.transparentIndex << ", dataOffset " << record.dataOffset << ", dataLength "
        << record.dataLength << ", imageType ";
    // A printable type is shown as a letter in quotes, any other as a number. The step through
    // uint8_t keeps that number within 0 to 255: the byte 0xFF prints as 255 and not as -1.
    if (record.imageType >= 0x20 && record.imageType < 0x7F)
      out << "'" << record.imageType << "'\n";
    else
      out << (int)(uint8_t)record.imageType << "\n";
  }
  // Held as int so that they print as numbers; a stream writes a char-sized value as a character.
  // The (int) casts on the other fields serve the same purpose.
  const int face = s.fontFace, place = s.textPlace, weight = s.fontWeight;
  out << "  spriteCount      " << (int)s.spriteCount << "\n";
  // Exactly 1 counts as on: a stored 2 is described as passing through. The italic field is read
  // the same way, while for fixedBackground any value but 0 counts.
  out << "  collisionOn      " << (int)s.collisionOn
      << (s.collisionOn == 1 ? " (the sprites push each other away)" : " (the sprites pass through each other)")
      << "\n";
  out << "  scrollSpeed      " << (int)s.scrollSpeed << " (pixels per frame)\n";
  // The range is tested before the table of names is indexed, so a face of 0 or one beyond the
  // last prints "no font".
  out << "  fontFace         " << face << " (" << (face >= 1 && face <= kFaceCount ? kFaceNames[face - 1] : "no font")
      << ")\n";
  out << "  fontHeight       " << (int)s.fontHeight << "\n";
  // 2 is the middle and 3 the bottom; every other value, 0 included, is described as the top.
  out << "  textPlace        " << place << " (" << (place == 2 ? "middle" : place == 3 ? "bottom" : "top") << ")\n";
  out << "  fontWeight       " << weight << (weight == 1 ? " (normal)" : weight == 2 ? " (bold)" : "") << "\n";
  out << "  italic           " << (int)s.italic << (s.italic == 1 ? " (italic)" : " (upright)") << "\n";
  out << "  reservedA        " << (int)s.reservedA << "\n";
  out << "  reservedB        " << (int)s.reservedB << "\n";
  out << "  fixedBackground  " << (int)s.fixedBackground
      << (s.fixedBackground ? " (the background is backgroundIndex)"
                            : " (the background is the palette's darkest colour)")
      << "\n";
  out << "  backgroundIndex  " << (int)s.backgroundIndex << "\n";
  out << "  reservedC        " << (int)s.reservedC << "\n";
  out << "  textColorIndex   " << (int)s.textColorIndex << "\n";
  // The count is that of the stored bytes, not of the escaped text: a single byte 0xE9 takes four
  // characters here but counts as 1.
  out << "  message          " << Printable(s.message) << " (" << s.message.size() << " bytes)\n";

  if (r.dataInside && IsGif(r.gif)) {
    const GifLayout& g = r.layout;
    out << "GIF                GIF" << g.version << ", " << r.gif.size() << " bytes, screen " << g.screenWidth << " x "
        << g.screenHeight << ", image " << g.width << " x " << g.height << " at " << g.left << "," << g.top << ", "
        << (g.interlaced ? "interlaced" : "rows in sequence") << ", " << g.globalColours << " colours in its "
        << "global table";
    if (r.usedColours >= 0) out << " (" << r.usedColours << " used)";
    out << ", LZW minimum code size " << g.minCodeSize << ", " << g.imageCount
        << (g.imageCount == 1 ? " image" : " images") << "\n";
    // The palette pointer is valid inside this branch alone. With a table cut off by the file's
    // end, the colours line is left out and --palette adds nothing.
    if (r.hasPalette) {
      const int background = ShownBackground(r), transparent = r.block.records[0].transparentIndex;
      out << "colours            background index " << background << " "
          << HexColour(PaletteColour(r.palette, background)) << ", text index " << (int)s.textColorIndex << " "
          << HexColour(PaletteColour(r.palette, s.textColorIndex));
      if (transparent >= 0 && transparent <= 255)
        out << ", see-through index " << transparent << " " << HexColour(PaletteColour(r.palette, transparent));
      out << "\n";
      if (palette) PrintPalette(r, background, transparent, out);
    }
  }

  if (j.refused.empty() && j.limited.empty()) out << "the player takes this show as it is\n";
  for (const auto& line : j.refused) out << "REFUSED: " << line << "\n";
  for (const auto& line : j.limited) out << "LIMITED: " << line << "\n";
}

// The findings are what this command is asked for, so they go to the normal output and the error
// stream is left unnamed. The result is 0 even for a show with REFUSED lines; a script has to look
// for those lines.
int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Options o = ParseOptions(args, "info", {}, {"--palette"});
  if (o.help) {
    out << kInfoHelp;
    return 0;
  }
  // Tested apart from OnlyOperands so that a forgotten file gets a message saying what is missing.
  if (o.operands.empty()) Refuse("missing SHOW: the show file to describe");
  OnlyOperands(o, 1, "info");
  const std::string path = o.operands[0];
  const Bytes file = ReadInput(path, "show");
  // The reading points into file for its palette, so file has to stay alive until PrintShow is
  // done.
  const ShowReading reading = ReadShow(path, file);
  PrintShow(reading, Judge(reading), o.Has("--palette"), out);
  return 0;
}

// --- import -------------------------------------------------------------------------------

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o = ParseOptions(args, "import", {"--template", "--output"}, {});
  if (o.help) {
    out << kImportHelp;
    return 0;
  }
  if (o.operands.empty()) Refuse("missing OLD-SHOW: the show file to move onto the template");
  OnlyOperands(o, 1, "import");
  const std::string oldPath = o.operands[0];
  const std::string templatePath = TemplateOf(o);
  const std::string outputPath = RequireOne(o, "--output", "SHOW (or -o SHOW): the show file to write");

  const Bytes old = ReadInput(oldPath, "show");
  const BlockSearch search = RequireShowBlock(old, oldPath);
  const Bytes player = ReadInput(templatePath, "template");
  CheckTemplate(templatePath, player);
  if (SameFile(outputPath, templatePath)) Refuse("the output " + outputPath + " would replace the template");

  // The distance from the block's old start to its new one. From offset 250000 onto a player of
  // 300000 bytes it is +50000; onto a shorter player it is negative, which is why both sizes are
  // made signed first.
  const int64_t shift = (int64_t)player.size() - (int64_t)search.offset;
  Bytes show = player;
  // Copies everything from the block's start to the end of the old file, so the picture data
  // behind the header comes along and keeps its distance from it.
  show.insert(show.end(), old.begin() + (ptrdiff_t)search.offset, old.end());
  if (show.size() > (size_t)INT32_MAX) Refuse("the show would be too large for its offsets");
  // Offsets count from the start of the file, so they still describe the old file until they are
  // shifted. With a shift of +50000, data once at 250400 is now found at 300400.
  for (int i = 0; i < showwriter::kRecordCount; i++) {
    // The place of the field in the new file: the block's start, then the record within the block,
    // then the field within the record. The value is read and written back at this same place.
    const uint32_t field = (uint32_t)player.size() + showwriter::ImageRecordOffset(i) + showwriter::kDataOffsetAt;
    // Added in 64 bits, so that a result which does not fit the stored 32-bit field is noticed
    // instead of wrapping round. The refusal comes before WriteOutput, and no output has been
    // written by then.
    const int64_t moved = (int64_t)GetLong(show, field) + shift;
    if (moved < 0 || moved > INT32_MAX)
      Refuse("image " + std::to_string(i) + "'s data offset does not fit once moved by " + std::to_string(shift));
    showwriter::PutLong(show, field, (int32_t)moved);
  }
  struct stat info;
  stat(templatePath.c_str(), &info);
  WriteOutput(outputPath, show, info.st_mode & 0777);  // the permission bits, never set-id bits

  out << outputPath << ": the show of " << oldPath << " (its block at offset " << search.offset << ") on "
      << templatePath << " (block at offset " << player.size() << "); data offsets moved by " << (shift >= 0 ? "+" : "")
      << shift << "\n";
  NoteWindowsOffset(player, player.size(), err);
  // Read back from the finished bytes, so the GIF below is located by the offsets after the move
  // and not by those of the old show.
  showwriter::BlockFields moved;
  showwriter::ReadBlock(show, player.size(), moved);
  const int64_t dataOffset = moved.records[0].dataOffset, dataLength = moved.records[0].dataLength;
  const Bytes gif(show.begin() + dataOffset, show.begin() + dataOffset + dataLength);
  // Problems of the picture are warnings here: it is carried over unchanged, and the show has
  // already been written.
  for (const auto& problem : PlayerGifProblems(ReadGifLayout(gif)))
    err << "warning: the player would misread the show's GIF: " << problem << "\n";
  return 0;
}

}  // namespace

// The one place where failures become exit codes. The commands call Refuse, which leaves them by
// throwing a Refusal; it is caught below and printed after the tool's name.
int RunShowTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    // Has to come before args[0] is read. A call without a command counts as a mistake, hence the
    // error output and the 1.
    if (args.empty()) {
      err << kGeneralHelp;
      return 1;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
      out << kGeneralHelp;
      return 0;
    }
    if (command == "--version") {
      out << "quillbrook-show " << QB_VERSION << "\n";
      return 0;
    }
    if (command == "pack") return Pack(args, out, err);
    if (command == "info") return Info(args, out, err);
    if (command == "import") return Import(args, out, err);
    if (command == "install" || command == "uninstall") {
      // The install functions get their arguments without the command word, unlike Pack, Info and
      // Import, which are handed the whole list.
      std::vector<std::string> rest(args.begin() + 1, args.end());
      const std::string mode = PackagedMode();
      return command == "install" ? InstallShow(rest, out, err, mode) : UninstallShow(rest, out, err, mode);
    }
    // Reached when no command matched. It needs no return after it, because Refuse throws and the
    // handler below supplies the exit code.
    Refuse("unknown command " + Quote(command) +
           " (the commands are pack, info, import, preview, install and uninstall; see quillbrook-show --help)");
  } catch (const Refusal& refusal) {
    err << "quillbrook-show: " << refusal.message << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    // Players, pictures and shows are held whole in memory, so a large input can exhaust it; this
    // turns that into an ordinary message and exit code 1.
    err << "quillbrook-show: " << kOutOfMemory << "\n";
    return 1;
  }
}

}  // namespace showtool
