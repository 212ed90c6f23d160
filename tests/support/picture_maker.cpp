// Makes pictures for tests: photo-like RGBA pixels, written as PNG, JPEG, WebP, BMP or GIF by each
// format's own encoder (libpng, libjpeg-turbo, libwebp, giflib; BMP by its plain layout).
#include "tests/support/picture_maker.h"

#include <gif_lib.h>
#include <lcms2.h>
// clang-format off
#include <stdio.h>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

namespace testsupport {
namespace {

// Builds picture files in memory as byte vectors, either through the codec libraries or by laying
// out headers and rows by hand. libpng and giflib push their bytes into the vector through the
// write callbacks, while libjpeg and libwebp fill buffers of their own that are copied and then
// freed. Chunk helpers add the sizes, checksums and padding that PNG and RIFF need. The With
// functions cut a finished file at a fixed offset and splice a chunk or marker in, so they rely on
// the plain layout the encoders here produce.
void Append(std::vector<uint8_t>& out, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + length);
}

// Most significant byte first, as PNG stores its lengths, sizes and checksums: 0x01020304 becomes
// 01 02 03 04.
void Put32Be(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
  Append(out, b, 4);
}

// Least significant byte first, as BMP and RIFF store their numbers: 54 becomes 36 00 00 00 in
// hex.
void Put32Le(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  Append(out, b, 4);
}

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32Be(out, (uint32_t)data.size());
  // The checksum covers the type and the data but not the length, so its start is noted after the
  // length is written.
  const size_t start = out.size();
  Append(out, type, 4);
  Append(out, data.data(), data.size());
  Put32Be(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

void PngWrite(png_structp png, png_bytep data, size_t length) {
  Append(*static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

// UserData is the vector given to EGifOpen. giflib compares the returned count with what it asked
// for, so anything less than length would count as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  Append(*static_cast<std::vector<uint8_t>*>(gif->UserData), data, (size_t)length);
  return length;
}

// Writes the image as a PNG of 8-bit RGBA, or of greys taken from its red channel.
std::vector<uint8_t> WritePng(const RgbaImage& image, bool grey) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(image.width);
  for (int y = 0; y < image.height; y++) {
    // For RGBA the condition ends this loop at once and libpng reads the row straight from the
    // image, whose pixels lie unbroken at 4 bytes each. For grey the one row buffer is refilled
    // from the red bytes.
    for (int x = 0; grey && x < image.width; x++) row[x] = image.At(x, y)[0];
    png_write_row(png, grey ? row.data() : const_cast<uint8_t*>(image.At(0, y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of 4 bytes a pixel: RGBA, or CMYK.
std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& pixels, J_COLOR_SPACE space,
                               int quality, bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The standard handler prints a fatal error and exits the process, so a failed encode does not
  // return to the caller.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer and may replace it as the output grows, so buffer and size
  // are final only after jpeg_finish_compress. Destroying the compressor does not release it,
  // hence the separate free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = 4;
  info.in_color_space = space;
  // The defaults depend on the input colour space, so that is set first. They also reset quality
  // and scan order, so both of those calls must come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter of its own.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&pixels[(size_t)info.next_scanline * width * 4]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

}  // namespace

RgbaImage MakePhoto(int width, int height, uint32_t seed) {
  RgbaImage image{width, height, std::vector<uint8_t>((size_t)width * height * 4)};
  // The added 1 gives seed 0 a nonzero start. The state runs on from pixel to pixel and row to
  // row, so the noise depends on the width too, but the same arguments repeat the same noise.
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Coordinates are fractions of the size, so the smooth fields stretch with the picture
      // instead of repeating.
      const double u = (double)x / width, v = (double)y / height;
      state = state * 1664525u + 1013904223u;
      // Four bits of the state give 0 to 15, shifted to -7.5 to 7.5 so that the noise averages
      // near zero. All three channels get the same value, which changes brightness more than hue.
      const double noise = ((state >> 24) & 15) - 7.5;
      const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v + seed);
      const double ripple = 0.5 + 0.5 * std::sin(40.0 * u * v + 3.0 * std::cos(9.0 * v));
      uint8_t* p = image.At(x, y);
      // The sum can reach 30 + 200 + 20 + 7.5 = 257.5, and converting a double outside the byte's
      // range is undefined, so it is clamped before the cast.
      p[0] = (uint8_t)std::fmin(255, std::fmax(0, 30 + 200 * sky * (1 - v) + 20 * ripple + noise));
      p[1] = (uint8_t)std::fmin(255, std::fmax(0, 20 + 120 * ripple * v + 90 * u + noise));
      p[2] = (uint8_t)std::fmin(255, std::fmax(0, 60 + 160 * v * sky + noise));
      p[3] = 255;
    }
  return image;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) { return WritePng(image, false); }

std::vector<uint8_t> EncodeJpeg(const RgbaImage& image, int quality, bool progressive) {
  return WriteJpeg(image.width, image.height, image.rgba, JCS_EXT_RGBA, quality, progressive);
}

std::vector<uint8_t> EncodeWebpLossless(const RgbaImage& image) {
  uint8_t* data = nullptr;
  // The library's default settings apply: visible pixels are kept exactly, but colours under fully
  // transparent ones may change. The buffer belongs to libwebp and has to go back through
  // WebPFree.
  const size_t size = WebPEncodeLosslessRGBA(image.rgba.data(), image.width, image.height, image.width * 4, &data);
  std::vector<uint8_t> out(data, data + size);
  WebPFree(data);
  return out;
}

std::vector<uint8_t> EncodeBmp(const RgbaImage& image) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of colour and is
  // stored as 16.
  const uint32_t rowSize = ((uint32_t)image.width * 3 + 3) & ~3u;
  const uint32_t dataSize = rowSize * (uint32_t)image.height;
  std::vector<uint8_t> out = {'B', 'M'};
  // Pixels start at 54, after a 14-byte file header and a 40-byte info header; the file size
  // counts both.
  Put32Le(out, 54 + dataSize);
  Put32Le(out, 0);
  Put32Le(out, 54);
  Put32Le(out, 40);
  Put32Le(out, (uint32_t)image.width);
  Put32Le(out, (uint32_t)image.height);
  const uint8_t planesAndBits[4] = {1, 0, 24, 0};
  Append(out, planesAndBits, 4);
  // In order: no compression, the size of the pixel data, horizontal and vertical pixels per
  // metre, and two colour table counts left at 0.
  for (uint32_t v : {0u, dataSize, 2835u, 2835u, 0u, 0u}) Put32Le(out, v);
  // A positive height in the header means the bottom row is stored first.
  for (int y = image.height - 1; y >= 0; y--) {
    std::vector<uint8_t> row(rowSize, 0);
    for (int x = 0; x < image.width; x++) {
      const uint8_t* p = image.At(x, y);
      row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
    }
    Append(out, row.data(), row.size());
  }
  return out;
}

std::vector<uint8_t> EncodeAnimatedGif(const std::vector<RgbaImage>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  // An index holds red in its top 3 bits, green in the next 3 and blue in the last 2. Dividing by
  // 7 and 3 stretches each to the full 0 to 255. The packing of pixels below must use the same
  // layout.
  for (int i = 0; i < 256; i++)
    map->Colors[i] = {(GifByteType)((i >> 5) * 255 / 7), (GifByteType)(((i >> 2) & 7) * 255 / 7),
                      (GifByteType)((i & 3) * 255 / 3)};
  // The first frame sets the screen size, so frames must not be empty. Once ok is false the
  // remaining writes are skipped, but the cleanup still runs.
  bool ok = EGifPutScreenDesc(gif, frames[0].width, frames[0].height, 8, 0, map) == GIF_OK;
  for (const RgbaImage& frame : frames) {
    GifByteType control[4] = {0x04, 10, 0, 0};  // keep the frame, a tenth of a second
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(frame.width);
    for (int y = 0; ok && y < frame.height; y++) {
      for (int x = 0; x < frame.width; x++) {
        const uint8_t* p = frame.At(x, y);
        // For example (255, 128, 64) gives 7, 4 and 1, so index 224 + 16 + 1 = 241, which the
        // table shows as (255, 145, 85).
        line[x] = (GifPixelType)((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
      }
      ok = EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  // Closing writes the trailer through GifWrite and frees gif, so it must come before out is
  // returned and its result counts as well.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::vector<uint8_t>();
}

std::vector<uint8_t> EncodeGifFrames(int width, int height, const uint8_t (&palette)[768],
                                     const std::vector<GifFrame>& frames) {
  return EncodeGifFrames(width, height, std::vector<uint8_t>(palette, palette + 768), frames);
}

namespace {
void Put24Le(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[3] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16)};
  Append(out, b, 3);
}

void RiffChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Append(out, type, 4);
  Put32Le(out, (uint32_t)data.size());
  Append(out, data.data(), data.size());
  // RIFF chunks start at even offsets. The padding byte is not counted in the size field: 5 bytes
  // of data are stored as 8 + 5 + 1 = 14.
  if (data.size() % 2) out.push_back(0);
}

// The file: "RIFF", the body's size and the body.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The size leaves out the 8 bytes of "RIFF" and the size itself, but includes the "WEBP" that
  // the callers put at the start of the body.
  Put32Le(out, (uint32_t)body.size());
  Append(out, body.data(), body.size());
  return out;
}
}  // namespace

std::vector<uint8_t> EncodeAnimatedWebp(int width, int height, const std::vector<WebpFrame>& frames) {
  std::vector<uint8_t> header = {0x02 | 0x10, 0, 0, 0};  // animation, alpha
  // Canvas sides are stored less one in 3 bytes: 640 becomes 639, written 7F 02 00.
  Put24Le(header, (uint32_t)width - 1);
  Put24Le(header, (uint32_t)height - 1);
  std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
  RiffChunk(body, "VP8X", header);
  RiffChunk(body, "ANIM", {0, 0, 0, 0, 0, 0});  // transparent background, played for ever
  for (const WebpFrame& f : frames) {
    std::vector<uint8_t> frame;
    // Offsets are stored in units of 2 pixels, so an odd one is rounded down: 7 is stored as 3 and
    // read back as 6.
    Put24Le(frame, (uint32_t)f.left / 2);
    Put24Le(frame, (uint32_t)f.top / 2);
    Put24Le(frame, (uint32_t)f.image.width - 1);
    Put24Le(frame, (uint32_t)f.image.height - 1);
    // The frame's time in milliseconds.
    Put24Le(frame, 100);
    // Bit 1 means do not blend and bit 0 means clear afterwards, so blend is inverted: blend off
    // with dispose on gives 3.
    frame.push_back((uint8_t)((f.blend ? 0 : 2) | (f.dispose ? 1 : 0)));
    // The still picture's own chunk (VP8L) after its RIFF header.
    const std::vector<uint8_t> still = EncodeWebpLossless(f.image);
    // The first 12 bytes are "RIFF", the size and "WEBP", which must not appear again inside a
    // frame.
    frame.insert(frame.end(), still.begin() + 12, still.end());
    RiffChunk(body, "ANMF", frame);
  }
  return Riff(body);
}

std::vector<uint8_t> EncodeGreyPng(const RgbaImage& image) { return WritePng(image, true); }

std::vector<uint8_t> WithPngChunk(const std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  // The signature (8), then IHDR's length, type, 13 bytes of data and checksum: 33 in all. The
  // input must be a complete PNG that starts with IHDR.
  const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
  std::vector<uint8_t> out(png.begin(), png.begin() + (ptrdiff_t)afterHeader);
  PngChunk(out, type, data);
  out.insert(out.end(), png.begin() + (ptrdiff_t)afterHeader, png.end());
  return out;
}

std::vector<uint8_t> ExifOrientation(int orientation) {
  // "II", 42, the first directory at 8: one entry, tag 0x0112 (SHORT, 1 value), no next directory.
  return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, (uint8_t)orientation, 0, 0, 0, 0, 0, 0, 0};
}

std::vector<uint8_t> WithJpegExif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1};
  // The marker's length counts its own 2 bytes and the 6 of the "Exif" tag. It is stored high byte
  // first in 16 bits, which leaves room for at most 65527 bytes of exif.
  const size_t length = 2 + 6 + exif.size();
  out.push_back((uint8_t)(length >> 8));
  out.push_back((uint8_t)length);
  Append(out, "Exif\0\0", 6);
  Append(out, exif.data(), exif.size());
  // The first 2 bytes of the input are its start marker, already written above.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> WithWebpChunks(const std::vector<uint8_t>& webp, int width, int height,
                                    const std::vector<uint8_t>& profile, const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
  // 0x20 announces the profile and 0x08 the EXIF data; the flags must agree with the chunks
  // written below.
  std::vector<uint8_t> header = {(uint8_t)(0x10 | (profile.empty() ? 0 : 0x20) | (exif.empty() ? 0 : 0x08)), 0, 0,
                                 0};  // alpha, and the chunks that follow
  Put24Le(header, (uint32_t)width - 1);
  Put24Le(header, (uint32_t)height - 1);
  RiffChunk(body, "VP8X", header);
  if (!profile.empty()) RiffChunk(body, "ICCP", profile);
  Append(body, webp.data() + 12, webp.size() - 12);  // the image's own chunk
  if (!exif.empty()) RiffChunk(body, "EXIF", exif);
  return Riff(body);
}

std::vector<uint8_t> WithJpegProfile(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& profile) {
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE2};
  // Two bytes of length, 12 of tag with its closing zero and 2 of numbering leave at most 65519
  // bytes for the profile in this single marker.
  const size_t length = 2 + 12 + 2 + profile.size();
  out.push_back((uint8_t)(length >> 8));
  out.push_back((uint8_t)length);
  Append(out, "ICC_PROFILE\0", 12);
  out.push_back(1);  // the first of one marker
  out.push_back(1);
  Append(out, profile.data(), profile.size());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> LinearRgbProfile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // One curve serves all three channels, so it is freed only once.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // Without a buffer the call only reports the size needed; the second call writes the bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> out(size);
  cmsSaveProfileToMem(profile, out.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return out;
}

std::vector<uint8_t> EncodeCmykJpeg(int width, int height, const std::vector<uint8_t>& inks) {
  return WriteJpeg(width, height, inks, JCS_CMYK, 95);  // libjpeg adds Adobe's marker to CMYK
}

std::vector<uint8_t> EncodeAnimatedWebp(const std::vector<RgbaImage>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const RgbaImage& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Keeps the pixels as ARGB. Importing to YUV would lose colour before the lossless encoder saw
    // them.
    picture.use_argb = 1;
    picture.width = frame.width;
    picture.height = frame.height;
    WebPPictureImportRGBA(&picture, frame.rgba.data(), frame.width * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A timestamp is a frame's start, so this empty frame marks the end and gives the last one its
  // time: three frames start at 0, 100 and 200 and end at 300. It must come before assembling.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::vector<uint8_t> out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

std::vector<uint8_t> EncodeBmpFields(const RgbaImage& image, const BmpLayout& layout) {
  const uint32_t bytes = (uint32_t)layout.bits / 8;
  const uint32_t rowSize = ((uint32_t)image.width * bytes + 3) & ~3u;
  const uint32_t dataSize = rowSize * (uint32_t)image.height;
  const uint32_t masksAfter = layout.headerSize == 40 ? 16 : 0;  // masks after a 40-byte header
  // Pixels start at 14 + 40 + 16 = 70 with the small header and at 14 + 124 = 138 with the large
  // one, which holds the masks inside itself.
  const uint32_t dataAt = 14 + (uint32_t)layout.headerSize + masksAfter;
  std::vector<uint8_t> out = {'B', 'M'};
  Put32Le(out, dataAt + dataSize);
  Put32Le(out, 0);
  Put32Le(out, dataAt);
  Put32Le(out, (uint32_t)layout.headerSize);
  Put32Le(out, (uint32_t)image.width);
  // A negative height marks rows stored from the top; the cast keeps its two's complement bits.
  Put32Le(out, layout.topDown ? (uint32_t)-image.height : (uint32_t)image.height);
  const uint8_t planesAndBits[4] = {1, 0, (uint8_t)layout.bits, 0};
  Append(out, planesAndBits, 4);
  // 3 means bit fields with colour masks, and 6 adds an alpha mask, needed only where the 40-byte
  // header has no alpha field of its own.
  const uint32_t compression = layout.plain ? 0 : layout.masks[3] && layout.headerSize == 40 ? 6 : 3;
  for (uint32_t v : {compression, dataSize, 2835u, 2835u, 0u, 0u}) Put32Le(out, v);
  for (uint32_t mask : layout.masks) Put32Le(out, mask);
  out.resize(dataAt, 0);  // the rest of a larger header: no colour space given
  // Scales 0 to 255 to the width of the mask with rounding, then moves it into place. Mask 0xF800
  // with 128 has shift 11 and most 31: (128 * 31 + 127) / 255 = 16, giving 0x8000. A zero mask
  // returns early because the search for its lowest bit would never end. The bits of a mask must
  // be adjacent.
  auto field = [](uint32_t mask, uint8_t value) {
    if (!mask) return 0u;
    int shift = 0;
    while (!(mask >> shift & 1)) shift++;
    const uint64_t most = mask >> shift;
    return (uint32_t)(((uint64_t)value * most + 127) / 255) << shift;
  };
  for (int row = 0; row < image.height; row++) {
    const int y = layout.topDown ? row : image.height - 1 - row;
    std::vector<uint8_t> line(rowSize, 0);
    for (int x = 0; x < image.width; x++) {
      const uint8_t* p = image.At(x, y);
      const uint32_t pixel = field(layout.masks[0], p[0]) | field(layout.masks[1], p[1]) |
                             field(layout.masks[2], p[2]) | field(layout.masks[3], p[3]);
      for (uint32_t i = 0; i < bytes; i++) line[x * bytes + i] = (uint8_t)(pixel >> (8 * i));
    }
    Append(out, line.data(), line.size());
  }
  return out;
}

std::vector<uint8_t> EncodeGifFrames(int screenWidth, int screenHeight, const std::vector<uint8_t>& palette,
                                     const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  const int colours = (int)palette.size() / 3;
  // giflib accepts only a power of two here and gives null for other counts.
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  for (int i = 0; i < colours; i++) map->Colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  // Must come before the screen descriptor, because that call writes the version at the start of
  // the file.
  EGifSetGifVersion(gif, true);  // frames have their control extensions
  bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, map->BitsPerPixel, 0, map) == GIF_OK;
  for (const GifFrame& frame : frames) {
    // Disposal sits above bit 1, and bit 0 says whether the last byte names a see-through index:
    // disposal 2 with index 5 gives 9, 10, 0, 5.
    GifByteType control[4] = {(GifByteType)(frame.disposal << 2 | (frame.transparent >= 0 ? 1 : 0)), 10, 0,
                              (GifByteType)(frame.transparent >= 0 ? frame.transparent : 0)};
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
         EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < frame.height; y++)
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(frame.pixels.data() + (size_t)y * frame.width), frame.width) ==
           GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::vector<uint8_t>();
}

// The sizes touch only the header, so the file is 66 bytes long whatever it declares.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32Be(header, width);
  Put32Be(header, height);
  const uint8_t rest[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA
  Append(header, rest, 5);
  PngChunk(out, "IHDR", header);
  const uint8_t row[] = {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};  // zlib of one zero byte
  PngChunk(out, "IDAT", std::vector<uint8_t>(row, row + sizeof row));
  PngChunk(out, "IEND", {});
  return out;
}

}  // namespace testsupport
