// Checks that a GIF is in the form the player decodes, and re-encodes it into that form if not.
#include "tools/gif_check.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace showtool {
namespace {

int Word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

struct MemoryStream {
  const Bytes* in = nullptr;
  size_t at = 0;
  Bytes out;
};

int ReadMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* s = static_cast<MemoryStream*>(gif->UserData);
  size_t n = std::min((size_t)length, s->in->size() - s->at);
  memcpy(data, s->in->data() + s->at, n);
  s->at += n;
  return (int)n;
}

int WriteMemory(GifFileType* gif, const GifByteType* data, int length) {
  auto* s = static_cast<MemoryStream*>(gif->UserData);
  s->out.insert(s->out.end(), data, data + length);
  return length;
}

// Passes over a run of data sub-blocks; false when the bytes run out first.
bool SkipSubBlocks(const Bytes& gif, size_t& p) {
  while (p < gif.size()) {
    size_t length = gif[p++];
    if (length == 0) return true;
    p += length;
  }
  return false;
}

std::string Hex(int value) {
  char text[8];
  snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

std::string SizeRefusal(int width, int height) {
  return "is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a show's picture must be from 1 x 1 to " + std::to_string(kMaxPictureWidth) + " x " +
         std::to_string(kMaxPictureHeight);
}

}  // namespace

GifLayout ReadGifLayout(const Bytes& gif) {
  GifLayout layout;
  const size_t n = gif.size();
  if (n < 13 || memcmp(gif.data(), "GIF", 3) != 0) return layout;
  layout.version.assign(gif.begin() + 3, gif.begin() + 6);
  layout.screenWidth = Word(gif, 6);
  layout.screenHeight = Word(gif, 8);
  layout.globalTable = (gif[10] & 0x80) != 0;
  layout.globalColours = layout.globalTable ? 2 << (gif[10] & 7) : 0;
  size_t p = 13 + 3 * (size_t)layout.globalColours;
  int pendingTransparent = -1;
  while (p < n) {
    const uint8_t introducer = gif[p++];
    if (introducer == 0x3B) {
      layout.complete = true;
      return layout;
    }
    if (introducer == 0x21) {
      const size_t start = p - 1;
      if (p >= n) return layout;
      const uint8_t label = gif[p++];
      if (label == 0xF9 && p + 4 < n && gif[p] >= 4) pendingTransparent = (gif[p + 1] & 1) ? gif[p + 4] : -1;
      if (!SkipSubBlocks(gif, p)) return layout;
      if (layout.imageCount == 0 && memchr(&gif[start], 0x2C, p - start)) layout.separatorInExtensions = true;
      continue;
    }
    if (introducer != 0x2C || p + 9 > n) return layout;
    const uint8_t packed = gif[p + 8];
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
    pendingTransparent = -1;
    p += 9;
    if (packed & 0x80) p += 3 * (size_t)(2 << (packed & 7));
    if (p >= n) return layout;
    const int minCodeSize = gif[p++];
    if (layout.imageCount == 1) layout.minCodeSize = minCodeSize;
    if (!SkipSubBlocks(gif, p)) return layout;
  }
  return layout;
}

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
    if (g.localTable)
      problems.push_back("its image has a local colour table");
    else if (g.imagePacked != 0x00 && g.imagePacked != 0x40)
      problems.push_back("its image descriptor's flags " + Hex(g.imagePacked) +
                         " are neither 0x00 (rows in sequence) nor 0x40 (interlaced)");
    if (g.minCodeSize < 2 || g.minCodeSize > 9)
      problems.push_back("its LZW minimum code size " + std::to_string(g.minCodeSize) + " is outside 2 to 9");
  }
  if (g.separatorInExtensions)
    problems.push_back(
        "an extension before the image holds the byte 0x2C, which the player takes for the image's start");
  return problems;
}

int CountUsedColours(const Bytes& bytes) {
  MemoryStream stream;
  stream.in = &bytes;
  int code = 0;
  GifFileType* gif = DGifOpen(&stream, ReadMemory, &code);
  if (!gif) return -1;
  int used = -1;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    const SavedImage& image = gif->SavedImages[0];
    bool seen[256] = {};
    size_t count = (size_t)image.ImageDesc.Width * image.ImageDesc.Height;
    for (size_t i = 0; i < count; i++) seen[image.RasterBits[i]] = true;
    used = 0;
    for (bool s : seen) used += s;
  }
  DGifCloseFile(gif, &code);
  return used;
}

Bytes EncodePlayerGif(const IndexedPicture& picture) {
  MemoryStream stream;
  int error = 0;
  GifFileType* gif = EGifOpen(&stream, WriteMemory, &error);
  if (!gif) return {};
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  bool ok = map != nullptr;
  if (ok) {
    for (int i = 0; i < 256; i++) {
      map->Colors[i].Red = picture.palette[3 * i];
      map->Colors[i].Green = picture.palette[3 * i + 1];
      map->Colors[i].Blue = picture.palette[3 * i + 2];
    }
    ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  }
  for (int y = 0; ok && y < picture.height; y++) {
    auto* line = const_cast<GifPixelType*>(picture.pixels.data() + (size_t)y * picture.width);
    ok = EGifPutLine(gif, line, picture.width) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? stream.out : Bytes();
}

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
  MemoryStream stream;
  stream.in = &bytes;
  int code = 0;
  GifFileType* gif = DGifOpen(&stream, ReadMemory, &code);
  if (!gif) {
    error = std::string("cannot be read as a GIF: ") + GifErrorString(code);
    return false;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    const char* why = gif->ImageCount < 1 && gif->Error == 0 ? "it holds no image" : GifErrorString(gif->Error);
    error = std::string("cannot be read as a GIF: ") + (why ? why : "unknown error");
    DGifCloseFile(gif, &code);
    return false;
  }

  out.reasons = PlayerGifProblems(layout);
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  GraphicsControlBlock control;
  if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) out.sourceTransparent = control.TransparentColor;

  // A first image that covers only part of the GIF's screen is drawn onto that screen, and the
  // rest filled with its see-through index (or the GIF's background index), as a viewer shows it.
  const bool onScreen = desc.Left + desc.Width <= gif->SWidth && desc.Top + desc.Height <= gif->SHeight;
  const bool partial = desc.Left != 0 || desc.Top != 0 || desc.Width != gif->SWidth || desc.Height != gif->SHeight;
  const bool compose = !out.reasons.empty() && onScreen && partial;
  out.width = compose ? gif->SWidth : desc.Width;
  out.height = compose ? gif->SHeight : desc.Height;

  if (out.width < 1 || out.height < 1 || out.width > kMaxPictureWidth || out.height > kMaxPictureHeight) {
    error = SizeRefusal(out.width, out.height);
    DGifCloseFile(gif, &code);
    return false;
  }

  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  out.sourceColours = map ? map->ColorCount : 0;
  // Entries the picture does not bring are white: never the darkest colour, and readable as a
  // text colour on a dark background.
  for (int i = 0; i < 256; i++) {
    uint8_t* entry = out.palette + 3 * i;
    if (map && i < map->ColorCount) {
      entry[0] = map->Colors[i].Red;
      entry[1] = map->Colors[i].Green;
      entry[2] = map->Colors[i].Blue;
    } else if (!map) {
      entry[0] = entry[1] = entry[2] = (uint8_t)i;  // no colour table at all: shades of grey
    } else {
      entry[0] = entry[1] = entry[2] = 255;
    }
  }
  // Index 194 is the key of the player's text surface: when it is padding it is kept apart from
  // the white of the others, so that a white text colour never matches the key.
  if (map && map->ColorCount <= 194) out.palette[3 * 194] = out.palette[3 * 194 + 1] = out.palette[3 * 194 + 2] = 254;

  if (out.reasons.empty()) {
    out.bytes = bytes;
    DGifCloseFile(gif, &code);
    return true;
  }

  IndexedPicture picture;
  picture.width = out.width;
  picture.height = out.height;
  memcpy(picture.palette, out.palette, sizeof picture.palette);
  const int fill = out.sourceTransparent >= 0 ? out.sourceTransparent : gif->SBackGroundColor;
  picture.pixels.assign((size_t)out.width * out.height, (uint8_t)fill);
  const int x0 = compose ? desc.Left : 0, y0 = compose ? desc.Top : 0;
  for (int y = 0; y < desc.Height && y0 + y < out.height; y++)
    for (int x = 0; x < desc.Width && x0 + x < out.width; x++)
      picture.pixels[(size_t)(y0 + y) * out.width + (x0 + x)] = image.RasterBits[(size_t)y * desc.Width + x];
  DGifCloseFile(gif, &code);

  out.bytes = EncodePlayerGif(picture);
  out.reencoded = true;
  if (out.bytes.empty()) {
    error = "could not be re-encoded into the form the player decodes";
    return false;
  }
  return true;
}

}  // namespace showtool
