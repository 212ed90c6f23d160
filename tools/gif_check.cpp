// Checks that a GIF is in the form the player decodes, and re-encodes it into that form if not.
#include "tools/gif_check.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace showtool {
namespace {

// Low byte first, as GIF stores its 16-bit numbers: 0x2C 0x01 gives 0x2C + 256 = 300. Nothing here
// tests the bounds, so the caller must know that at + 1 lies inside the buffer.
int Word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Borrows the bytes, so they must outlive the giflib handle that reads through it. The position is
// the next unread byte.
struct MemoryStream {
  const Bytes* in = nullptr;
  size_t at = 0;
};

// Read callback for giflib, which passes back the stream given to DGifOpen as UserData. At the end
// of the bytes it returns a short count or 0, which giflib takes as a read failure.
int ReadMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* s = static_cast<MemoryStream*>(gif->UserData);
  // The position grows by no more than what was left, so it cannot pass the size and this
  // subtraction cannot wrap.
  size_t n = std::min((size_t)length, s->in->size() - s->at);
  memcpy(data, s->in->data() + s->at, n);
  s->at += n;
  return (int)n;
}

// Passes over a run of data sub-blocks; false when the bytes run out first.
bool SkipSubBlocks(const Bytes& gif, size_t& p) {
  // A sub-block is a length byte and that many bytes; length 0 ends the run. For 02 4C 01 00, p
  // moves over the 02, then two bytes, then the 00, and ends just behind it.
  while (p < gif.size()) {
    size_t length = gif[p++];
    if (length == 0) return true;
    p += length;
  }
  // By now p may lie beyond the end, so callers must stop instead of reading at it.
  return false;
}

std::string Hex(int value) {
  char text[8];
  snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

// Worded to follow the picture's name. PrepareGif uses it for the size in the first image
// descriptor and again for the final size, which can be that of the GIF's screen.
std::string SizeRefusal(int width, int height) {
  return "is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a show's picture must be from 1 x 1 to " + std::to_string(kMaxPictureWidth) + " x " +
         std::to_string(kMaxPictureHeight);
}

}  // namespace

// Walks the blocks one by one. An early return hands back whatever was gathered so far with
// complete still false; reaching the trailer is what sets it.
GifLayout ReadGifLayout(const Bytes& gif, int throughImage) {
  GifLayout layout;
  const size_t n = gif.size();
  // Thirteen bytes are the signature, the version and the screen descriptor, so the fixed offsets
  // read below lie inside the buffer.
  if (n < 13 || memcmp(gif.data(), "GIF", 3) != 0) return layout;
  layout.version.assign(gif.begin() + 3, gif.begin() + 6);
  layout.screenWidth = Word(gif, 6);
  layout.screenHeight = Word(gif, 8);
  layout.globalTable = (gif[10] & 0x80) != 0;
  // The low three bits are an exponent: 7 gives 2 << 7 = 256 entries, 0 gives 2.
  layout.globalColours = layout.globalTable ? 2 << (gif[10] & 7) : 0;
  // With 256 entries the blocks start at 13 + 768 = 781. If the table is cut short, p is already
  // past the end, the loop does not run and the layout stays incomplete.
  size_t p = 13 + 3 * (size_t)layout.globalColours;
  int pendingTransparent = -1;
  while (p < n) {
    const uint8_t introducer = gif[p++];
    if (introducer == 0x3B) {
      layout.complete = true;
      return layout;
    }
    if (introducer == 0x21) {
      // Starts at the introducer, so that the search for 0x2C below covers the label and the
      // length bytes too: a sub-block of 44 bytes counts as well as a comma in a comment.
      const size_t start = p - 1;
      if (p >= n) return layout;
      const uint8_t label = gif[p++];
      // Here p is at the sub-block's length byte; the flags follow at p + 1, the two delay bytes
      // next, and the transparent index at p + 4. It counts only when bit 0 of the flags is set. p
      // itself stays put, since SkipSubBlocks must start at the length.
      if (label == 0xF9 && p + 4 < n && gif[p] >= 4) pendingTransparent = (gif[p + 1] & 1) ? gif[p + 4] : -1;
      if (!SkipSubBlocks(gif, p)) return layout;
      if (layout.imageCount == 0 && memchr(&gif[start], 0x2C, p - start)) layout.separatorInExtensions = true;
      continue;
    }
    // Nine descriptor bytes follow the separator: left, top, width, height and the flags at p + 8.
    // An unknown introducer also ends the walk, as there is no telling how long its block is.
    if (introducer != 0x2C || p + 9 > n) return layout;
    const uint8_t packed = gif[p + 8];
    const int imageWidth = Word(gif, p + 4), imageHeight = Word(gif, p + 6);
    // Multiplied in 64 bits because 65535 x 65535 does not fit an int. With >= a first image of
    // zero area still records its sides, and of two equal images the later one is kept.
    if ((uint64_t)imageWidth * imageHeight >= layout.largestImage) {
      layout.largestImage = (uint64_t)imageWidth * imageHeight;
      layout.largestWidth = imageWidth;
      layout.largestHeight = imageHeight;
    }
    // Before the increment below, imageCount is this image's index from 0, so a throughImage of 0
    // adds up the first image alone.
    if (layout.imageCount <= throughImage) layout.pixelsThrough += (uint64_t)imageWidth * imageHeight;
    if (layout.imageCount++ == 0) {
      layout.left = Word(gif, p);
      layout.top = Word(gif, p + 2);
      layout.width = Word(gif, p + 4);
      layout.height = Word(gif, p + 6);
      layout.imagePacked = packed;
      layout.localTable = (packed & 0x80) != 0;
      layout.interlaced = packed == 0x40;
      layout.transparentIndex = pendingTransparent;
    }
    // A graphic control extension applies to the next image alone; without this reset a later
    // image would inherit its index.
    pendingTransparent = -1;
    p += 9;
    if (packed & 0x80) p += 3 * (size_t)(2 << (packed & 7));
    if (p >= n) return layout;
    const int minCodeSize = gif[p++];
    if (layout.imageCount == 1) {
      layout.minCodeSize = minCodeSize;
      // The first code, least significant bits first, in the code width of a fresh table.
      const int width = minCodeSize + 1;
      // With a minimum code size of 8, codes are 9 bits wide and the clear code is 256: data bytes
      // 00 01 give 0x100 under the mask 0x1FF, a match. For sizes outside 1 to 11 the flag keeps
      // its default of true, and PlayerGifProblems reports the size itself.
      if (p < n && gif[p] > 0 && minCodeSize >= 1 && minCodeSize <= 11) {
        const size_t length = gif[p];
        uint32_t bits = 0;
        for (size_t i = 0; i < 3 && i < length && p + 1 + i < n; i++) bits |= (uint32_t)gif[p + 1 + i] << (8 * i);
        layout.startsWithClear = (bits & ((1u << width) - 1)) == (1u << minCodeSize);
      }
    }
    if (!SkipSubBlocks(gif, p)) return layout;
  }
  return layout;
}

// Several phrases can come back at once, and an empty list makes PrepareGif keep the file's bytes.
// A GIF without images gets no phrase for that here; PrepareGif has it refused by ReadGifImages
// before asking.
std::vector<std::string> PlayerGifProblems(const GifLayout& g) {
  std::vector<std::string> problems;
  if (!g.complete) problems.push_back("its blocks do not run in order up to the trailer");
  if (!g.globalTable)
    problems.push_back("it has no global colour table");
  else if (g.globalColours != 256)
    problems.push_back("its global colour table has " + std::to_string(g.globalColours) + " entries, not 256");
  if (g.imageCount > 1) problems.push_back("it holds " + std::to_string(g.imageCount) + " images, not one");
  if (g.imageCount >= 1) {
    if (g.left != 0 || g.top != 0)
      problems.push_back("its image stands at " + std::to_string(g.left) + "," + std::to_string(g.top) + ", not 0,0");
    // A local table sets bit 0x80, so its flags would fail the second test too; the else names the
    // table alone.
    if (g.localTable)
      problems.push_back("its image has a local colour table");
    else if (g.imagePacked != 0x00 && g.imagePacked != 0x40)
      problems.push_back("its image descriptor's flags " + Hex(g.imagePacked) +
                         " are neither 0x00 (rows in sequence) nor 0x40 (interlaced)");
    if (g.minCodeSize < 2 || g.minCodeSize > 9)
      problems.push_back("its LZW minimum code size " + std::to_string(g.minCodeSize) + " is outside 2 to 9");
  }
  if (g.imageCount >= 1 && !g.startsWithClear)
    problems.push_back("its image data does not begin with a clear code, which players before this one misread");
  if (g.separatorInExtensions)
    problems.push_back(
        "an extension before the image holds the byte 0x2C, which the player takes for the image's start");
  return problems;
}

// One GifImage is reused for the whole run, so what onImage receives holds only during the call
// and must be copied to be kept. When a later image fails, the earlier ones have already been
// handed over although the result is false.
bool ReadGifImages(const Bytes& bytes, int count, const std::function<void(const GifScreen&, const GifImage&)>& onImage,
                   std::string& error) {
  MemoryStream stream;
  stream.in = &bytes;
  int code = 0;
  GifFileType* gif = DGifOpen(&stream, ReadMemory, &code);
  if (!gif) {
    error = GifErrorString(code);
    return false;
  }
  GifScreen screen;
  screen.width = gif->SWidth;
  screen.height = gif->SHeight;
  screen.backgroundIndex = gif->SBackGroundColor;
  if (gif->SColorMap)
    for (int i = 0; i < gif->SColorMap->ColorCount; i++) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      screen.colours.insert(screen.colours.end(), {c.Red, c.Green, c.Blue});
    }
  GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  int done = 0;
  bool ok = true;
  GifImage image;
  while (ok && done < count) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      ok = false;
      break;
    }
    // A trailer before count images is no error: asking for 5 of a GIF with 3 hands over 3 and
    // returns true.
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int label = 0;
      GifByteType* data = nullptr;
      // giflib returns the first sub-block with its length in data[0], or null if there is none.
      // The remaining ones must be read until null comes back, or the next record would be sought
      // in the middle of the extension.
      ok = DGifGetExtension(gif, &label, &data) == GIF_OK;
      if (ok && label == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4)
        DGifExtensionToGCB(data[0], data + 1, &control);
      while (ok && data) ok = DGifGetExtensionNext(gif, &data) == GIF_OK;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) {
      ok = false;
      break;
    }
    const GifImageDesc& desc = gif->Image;
    image.index = done;
    image.left = desc.Left;
    image.top = desc.Top;
    image.width = desc.Width;
    image.height = desc.Height;
    image.colours.clear();
    if (desc.ColorMap)
      for (int i = 0; i < desc.ColorMap->ColorCount; i++) {
        const GifColorType& c = desc.ColorMap->Colors[i];
        image.colours.insert(image.colours.end(), {c.Red, c.Green, c.Blue});
      }
    image.transparentIndex = control.TransparentColor;
    image.disposal = control.DisposalMode;
    // Allocated from the size the file declares, which is why callers must have checked it first.
    image.pixels.assign((size_t)desc.Width * desc.Height, 0);
    // Interlaced rows come in four passes.
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    // Rows arrive in pass order and are stored at their final place. For 10 interlaced rows that
    // is 0 8, then 4, then 2 6, then 1 3 5 7 9.
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; ok && pass < passes; pass++)
      for (int y = desc.Interlace ? starts[pass] : 0; ok && y < desc.Height; y += desc.Interlace ? steps[pass] : 1)
        ok = DGifGetLine(gif, image.pixels.data() + (size_t)y * desc.Width, desc.Width) == GIF_OK;
    // Leaves before onImage, so a half-decoded image is not handed over.
    if (!ok) break;
    // giflib keeps a record of every image read (and a copy of its colour table): dropped after each
    // one, so that the many frames before a late one take no memory.
    GifFreeSavedImages(gif);
    // giflib uses this count as the place of the next record in its list, so a stale count would
    // point past the newly started list.
    gif->ImageCount = 0;  // which that call leaves as it was
    onImage(screen, image);
    control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    done++;
  }
  // Must be read before DGifCloseFile frees the handle. GifErrorString gives null for a code it
  // does not know, hence the fallback.
  if (!ok) error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "unknown error";
  if (ok && done == 0) {
    ok = false;
    error = "it holds no image";
  }
  DGifCloseFile(gif, &code);
  return ok;
}

// Counts indices, not colours: two entries of the same red, green and blue count as two if both
// are used.
int CountUsedColours(const Bytes& bytes) {
  std::string error;
  int used = 0;
  bool seen[256] = {};
  if (!ReadGifImages(
          bytes, 1,
          [&](const GifScreen&, const GifImage& image) {
            for (uint8_t index : image.pixels) seen[index] = true;
          },
          error))
    return -1;
  for (bool s : seen) used += s;
  return used;
}

// Checks the signature and declared size, decodes, lists the player's problems, builds palette and
// picture, and last keeps or re-encodes the bytes. On false, out may be partly filled and should
// not be used.
bool PrepareGif(const Bytes& bytes, PreparedGif& out, std::string& error) {
  out = PreparedGif();
  if (bytes.size() < 6 || memcmp(bytes.data(), "GIF", 3) != 0) {
    error = "is not a GIF image (it does not begin with \"GIF\")";
    return false;
  }
  // The size is refused before giflib allocates the pixels of a picture that cannot be shown.
  const GifLayout layout = ReadGifLayout(bytes);
  if (layout.imageCount >= 1 && (layout.width > kMaxPictureWidth || layout.height > kMaxPictureHeight)) {
    error = SizeRefusal(layout.width, layout.height);
    return false;
  }
  GifScreen screen;
  GifImage image;
  std::string why;
  if (!ReadGifImages(
          bytes, 1,
          [&](const GifScreen& s, const GifImage& i) {
            // Copied, because both references point at locals of ReadGifImages.
            screen = s;
            image = i;
          },
          why)) {
    error = "cannot be read as a GIF: " + why;
    return false;
  }

  out.reasons = PlayerGifProblems(layout);
  out.sourceTransparent = image.transparentIndex;

  // A first image that covers only part of the GIF's screen is drawn onto that screen, and the
  // rest filled with its see-through index (or the GIF's background index), as a viewer shows it.
  const bool onScreen = image.left + image.width <= screen.width && image.top + image.height <= screen.height;
  const bool partial =
      image.left != 0 || image.top != 0 || image.width != screen.width || image.height != screen.height;
  // Bytes that are kept must be described by their image's own size, so composing needs a reason
  // to re-encode. A 50 x 40 image at 10,20 on a 120 x 100 screen becomes 120 x 100; the same image
  // at 0,0 with no other problem stays 50 x 40.
  const bool compose = !out.reasons.empty() && onScreen && partial;
  out.width = compose ? screen.width : image.width;
  out.height = compose ? screen.height : image.height;

  // Needed in addition to the first check: a composed picture takes the screen's size, which was
  // not tested there, and zero sides are refused here.
  if (out.width < 1 || out.height < 1 || out.width > kMaxPictureWidth || out.height > kMaxPictureHeight) {
    error = SizeRefusal(out.width, out.height);
    return false;
  }

  const std::vector<uint8_t>& map = image.colours.empty() ? screen.colours : image.colours;
  out.sourceColours = (int)map.size() / 3;
  // Entries the picture does not bring are white: never the darkest colour, and readable as a
  // text colour on a dark background.
  for (int i = 0; i < 256; i++) {
    uint8_t* entry = out.palette + 3 * i;
    if (i < out.sourceColours) {
      memcpy(entry, &map[3 * i], 3);
    } else if (map.empty()) {
      entry[0] = entry[1] = entry[2] = (uint8_t)i;  // no colour table at all: shades of grey
    } else {
      entry[0] = entry[1] = entry[2] = 255;
    }
  }
  // Index 194 is the key of the player's text surface: when it is padding it is kept apart from
  // the white of the others, so that a white text colour never matches the key.
  if (!map.empty() && out.sourceColours <= showwriter::kTextKeyIndex)
    memset(out.palette + 3 * showwriter::kTextKeyIndex, 254, 3);

  out.picture.width = out.width;
  out.picture.height = out.height;
  memcpy(out.picture.palette, out.palette, sizeof out.palette);
  // Visible just around a composed image; otherwise the copy below overwrites the whole picture.
  const int fill = out.sourceTransparent >= 0 ? out.sourceTransparent : screen.backgroundIndex;
  out.picture.pixels.assign((size_t)out.width * out.height, (uint8_t)fill);
  const int x0 = compose ? image.left : 0, y0 = compose ? image.top : 0;
  for (int y = 0; y < image.height && y0 + y < out.height; y++)
    for (int x = 0; x < image.width && x0 + x < out.width; x++)
      out.picture.pixels[(size_t)(y0 + y) * out.width + (x0 + x)] = image.pixels[(size_t)y * image.width + x];

  // The original bytes go into the show untouched; palette and picture are filled in either case.
  if (out.reasons.empty()) {
    out.bytes = bytes;
    return true;
  }
  out.bytes = EncodePlayerGif(out.picture);
  out.reencoded = true;
  if (out.bytes.empty()) {
    error = "could not be re-encoded into the form the player decodes";
    return false;
  }
  return true;
}

}  // namespace showtool
