// Pictures in: files read with a size limit, and PNG, JPEG, GIF, BMP and WebP decoded by their own
// libraries, every declared size checked against a pixel limit before anything is decoded.
#include "tools/picture_input.h"

#include <fcntl.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "tools/bmp_reader.h"
#include "tools/gif_check.h"
#include "tools/picture_view.h"

namespace showtool {
namespace {

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads what the descriptor gives, up to one byte past the limit so that a larger input is told apart.
bool ReadAll(int fd, Bytes& out, std::string& error) {
  out.clear();
  uint8_t buffer[65536];
  while (out.size() <= kMaxInputBytes) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read: ") + strerror(errno);
      return false;
    }
    if (n == 0) return true;
    out.insert(out.end(), buffer, buffer + n);
  }
  error = "is larger than " + Megabytes(kMaxInputBytes) + ", more than any picture, player or show needs";
  out.clear();
  return false;
}

std::string SizeText(uint64_t width, uint64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

bool CheckDeclaredSize(uint64_t width, uint64_t height, std::string& error) {
  if (width < 1 || height < 1) {
    error = "declares a picture of " + SizeText(width, height) + " pixels";
    return false;
  }
  if (width * height > kMaxDecodedPixels) {
    error = "declares a picture of " + SizeText(width, height) + " pixels, more than the " +
            std::to_string(kMaxDecodedPixels / 1000000) + " million this tool decodes";
    return false;
  }
  return true;
}

void NoteAlpha(RgbaPicture& out) {
  out.hasAlpha = false;
  for (size_t i = 3; i < out.rgba.size() && !out.hasAlpha; i += 4) out.hasAlpha = out.rgba[i] != 255;
}

// --- PNG, through libpng with its own limits ---

struct PngInput {
  const Bytes* bytes;
  size_t at;
  char message[200];
};

void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > in->bytes->size() - in->at) png_error(png, "the file ends early");
  memcpy(data, in->bytes->data() + in->at, length);
  in->at += length;
}

void PngError(png_structp png, png_const_charp message) {
  auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
  snprintf(in->message, sizeof in->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// What the chunks before the pixels say about their colours and orientation.
void PngLooks(png_structp png, png_infop info, PictureLooks& looks) {
  int intent = 0;
  looks.srgb = png_get_sRGB(png, info, &intent) != 0;
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (!looks.srgb && png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
    looks.profile.assign(profile, profile + length);
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma) && gamma > 0.01 && gamma < 100) looks.gamma = gamma;
  looks.haveChromaticities = png_get_cHRM(png, info, &looks.white[0], &looks.white[1], &looks.red[0], &looks.red[1],
                                          &looks.green[0], &looks.green[1], &looks.blue[0], &looks.blue[1]) != 0;
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) looks.orientation = ExifOrientation(exif, exifLength);
}

bool DecodePng(const Bytes& bytes, RgbaPicture& out, PictureLooks& looks, std::string& error) {
  PngInput in{&bytes, 0, ""};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    if (png) png_destroy_read_struct(&png, nullptr, nullptr);
    error = "cannot be read: out of memory";
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) error = std::string("cannot be read as a PNG: ") + in.message;
    out.rgba.clear();
    return false;
  }
  png_set_read_fn(png, &in, PngRead);
  // libpng's own limits: no side longer than the pixel limit allows, and small ancillary chunks.
  png_set_user_limits(png, 1000000, 1000000);
  png_set_chunk_malloc_max(png, 8 << 20);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!CheckDeclaredSize(width, height, error)) png_longjmp(png, 1);
  PngLooks(png, info, looks);
  png_set_expand(png);  // palette to RGB, tRNS to alpha, small greys to 8 bits
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.width = (int)width;
  out.height = (int)height;
  out.rgba.assign((size_t)width * height * 4, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; y++) rows[y] = out.rgba.data() + (size_t)y * width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  NoteAlpha(out);
  return true;
}

// --- JPEG, through libjpeg-turbo, decoded at a reduced scale when it is far larger than shown ---

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->message);
  longjmp(e->jump, 1);
}

// A warning is a damaged file (premature end, corrupt data): libjpeg would go on and fill the rest
// with grey, so it is refused like any other damage. Warnings about markers beside the pixels (an
// unknown JFIF revision or colour transform code, a damaged ICC profile) leave the picture whole.
void JpegWarning(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_BOGUS_ICC) JpegExit(info);
}

// The orientation from the EXIF marker and the embedded ICC profile, from the markers saved.
void JpegLooks(j_decompress_ptr info, PictureLooks& looks) {
  for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && memcmp(m->data, "Exif\0\0", 6) == 0) {
      looks.orientation = ExifOrientation(m->data, m->data_length);
      break;
    }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(info, &profile, &length) && profile) looks.profile.assign(profile, profile + length);
  free(profile);
}

bool DecodeJpeg(const Bytes& bytes, int maxWidth, int maxHeight, RgbaPicture& out, PictureLooks& looks,
                std::string& error) {
  jpeg_decompress_struct info;
  JpegError e;
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = JpegExit;
  e.manager.emit_message = JpegWarning;
  e.message[0] = 0;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    if (error.empty()) error = std::string("cannot be read as a JPEG: ") + e.message;
    out.rgba.clear();
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = 256L << 20;  // libjpeg's own limit; it has no backing store beyond it
  jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);  // EXIF
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
  jpeg_read_header(&info, TRUE);
  if (!CheckDeclaredSize(info.image_width, info.image_height, error)) longjmp(e.jump, 1);
  JpegLooks(&info, looks);
  const bool onItsSide = looks.orientation >= 5;  // the stored width is shown as the height
  const unsigned needWidth = (unsigned)(onItsSide ? maxHeight : maxWidth),
                 needHeight = (unsigned)(onItsSide ? maxWidth : maxHeight);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // The largest reduction (1/2, 1/4, 1/8) that stays at least as large as the picture will be shown.
  info.scale_num = 1;
  info.scale_denom = 1;
  for (unsigned denom = 8; denom > 1; denom /= 2)
    if (info.image_width / denom >= needWidth && info.image_height / denom >= needHeight) {
      info.scale_denom = denom;
      break;
    }
  jpeg_start_decompress(&info);
  out.sourceWidth = (int)info.image_width;
  out.sourceHeight = (int)info.image_height;
  out.width = (int)info.output_width;
  out.height = (int)info.output_height;
  std::vector<uint8_t> inks;
  std::vector<uint8_t>& pixels = cmyk ? inks : out.rgba;
  pixels.assign((size_t)out.width * out.height * 4, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + (size_t)info.output_scanline * out.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  const bool inverted = info.saw_Adobe_marker;  // Adobe's CMYK JPEGs store 255 for no ink
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out.hasAlpha = false;
  if (cmyk && !CmykToSrgb(inks, inverted, looks.profile, out, error)) return false;
  if (cmyk) looks.profile.clear();  // its colours are sRGB now
  return true;
}

// --- GIF, through giflib: the frame composed over the ones before it, as a viewer shows it ---

std::string Millions(uint64_t pixels) { return std::to_string((pixels + 999999) / 1000000) + " million"; }

// The frames up to the one asked for, decoded and composed, are at most kMaxComposedPixels.
bool CheckComposedPixels(uint64_t pixels, int frame, std::string& error) {
  if (pixels <= kMaxComposedPixels) return true;
  error = "needs " + Millions(pixels) + " pixels decoded to compose frame " + std::to_string(frame) +
          ", more than the " + Millions(kMaxComposedPixels) + " this tool decodes for one picture";
  return false;
}

// The part of an image that lies on the canvas.
struct Clip {
  int left, top, right, bottom;  // right and bottom past the last column and row
};

Clip ClipToCanvas(const GifImage& image, const RgbaPicture& canvas) {
  const Clip c = {image.left, image.top, std::min(image.left + image.width, canvas.width),
                  std::min(image.top + image.height, canvas.height)};
  return c.left < c.right && c.top < c.bottom ? c : Clip{0, 0, 0, 0};  // wholly off the canvas: nothing
}

bool DecodeGif(const Bytes& bytes, int frame, RgbaPicture& out, std::string& error) {
  const GifLayout layout = ReadGifLayout(bytes, frame);
  if (layout.imageCount >= 1 && layout.largestImage > kMaxDecodedPixels) {
    CheckDeclaredSize(layout.largestWidth, layout.largestHeight, error);
    error = "holds an image that " + error;
    return false;
  }
  if (layout.imageCount >= 1 && frame >= layout.imageCount) {
    error = "holds " + std::to_string(layout.imageCount) + (layout.imageCount == 1 ? " frame" : " frames") +
            ": there is no frame " + std::to_string(frame) + " (frames count from 0)";
    return false;
  }
  const uint64_t screenPixels = (uint64_t)layout.screenWidth * layout.screenHeight;
  const bool useScreen = screenPixels >= 1 && screenPixels <= kMaxDecodedPixels;
  // The picture composed is the screen, or the first image when the screen has no size: one of no
  // size is refused before anything is decoded.
  const int canvasWidth = useScreen ? layout.screenWidth : layout.width;
  const int canvasHeight = useScreen ? layout.screenHeight : layout.height;
  if (layout.imageCount >= 1 && !CheckDeclaredSize(canvasWidth, canvasHeight, error)) return false;
  // Decoding each frame costs its own pixels, composing it at most as many; the canvas is cleared once.
  if (!CheckComposedPixels(layout.pixelsThrough + (uint64_t)canvasWidth * canvasHeight, frame, error)) return false;
  std::vector<uint8_t> saved;  // what a frame to be restored (disposal 3) covers, row by row
  bool started = false;
  std::string why;
  bool ok = ReadGifImages(
      bytes, frame + 1,
      [&](const GifScreen& screen, const GifImage& image) {
        if (!started) {
          out.width = useScreen ? screen.width : image.width;
          out.height = useScreen ? screen.height : image.height;
          out.rgba.assign((size_t)out.width * out.height * 4, 0);
          started = true;
        }
        const Clip c = ClipToCanvas(image, out);
        const size_t rowBytes = (size_t)std::max(0, c.right - c.left) * 4;
        auto row = [&](int y) { return &out.rgba[((size_t)y * out.width + c.left) * 4]; };
        const bool restore = image.disposal == 3 && image.index != frame;
        if (restore) {
          saved.resize(rowBytes * std::max(0, c.bottom - c.top));
          for (int y = c.top; y < c.bottom; y++) memcpy(&saved[rowBytes * (y - c.top)], row(y), rowBytes);
        }
        // An index past the table is black, as giflib's own viewers show it.
        const std::vector<uint8_t>& map = image.colours.empty() ? screen.colours : image.colours;
        uint8_t colours[256][4] = {};
        for (int i = 0; i < 256; i++) {
          if (3 * i + 2 < (int)map.size()) memcpy(colours[i], &map[3 * i], 3);
          colours[i][3] = 255;
        }
        for (int y = c.top; y < c.bottom; y++) {
          const uint8_t* indices = &image.pixels[(size_t)(y - image.top) * image.width + (c.left - image.left)];
          uint8_t* p = row(y);
          for (int x = c.left; x < c.right; x++, p += 4, indices++)
            if (*indices != image.transparentIndex) memcpy(p, colours[*indices], 4);
        }
        if (image.index == frame) return;
        if (image.disposal == 2)
          for (int y = c.top; y < c.bottom; y++) memset(row(y), 0, rowBytes);
        else if (restore)
          for (int y = c.top; y < c.bottom; y++) memcpy(row(y), &saved[rowBytes * (y - c.top)], rowBytes);
      },
      why);
  if (!ok) {
    error = "cannot be read as a GIF: " + why;
    out.rgba.clear();
    return false;
  }
  out.frames = std::max(layout.imageCount, 1);
  NoteAlpha(out);
  return true;
}

// --- WebP, through libwebp: a still picture, or a frame of an animation through its demuxer ---

// One colour over another as the WebP container defines it for frames that blend: straight alpha.
void BlendOver(const uint8_t* src, uint8_t* dst) {
  if (src[3] == 255 || dst[3] == 0) {
    memcpy(dst, src, 4);
    return;
  }
  if (src[3] == 0) return;
  const int under = (dst[3] * (255 - src[3]) + 127) / 255, alpha = src[3] + under;
  for (int c = 0; c < 3; c++) dst[c] = (uint8_t)((src[c] * src[3] + dst[c] * under + alpha / 2) / alpha);
  dst[3] = (uint8_t)alpha;
}

// The frames of an animation composed here, each only over its own rectangle, rather than by
// libwebp's animation decoder, which copies and clears its whole canvas for every frame.
bool DecodeWebpAnimation(const Bytes& bytes, int frame, RgbaPicture& out, std::string& error) {
  WebPData data = {bytes.data(), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) {
    error = "cannot be read as an animated WebP picture";
    return false;
  }
  const int width = (int)WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
  const int height = (int)WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  const int count = (int)WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
  bool ok = CheckDeclaredSize((uint64_t)width, (uint64_t)height, error);
  if (ok && frame >= count) {
    error = "holds " + std::to_string(count) + " frames: there is no frame " + std::to_string(frame) +
            " (frames count from 0)";
    ok = false;
  }
  // The work, counted before any of it is done: the canvas once, every frame up to the one asked
  // for, and the canvas with the largest frame that needs a buffer of its own within the pixel limit.
  WebPIterator it;
  uint64_t composed = (uint64_t)width * height, largestBlended = 0;
  for (int i = 0; ok && i <= frame; i++) {
    if (!WebPDemuxGetFrame(demux, i + 1, &it)) {
      error = "cannot be read as an animated WebP picture: frame " + std::to_string(i) + " is damaged";
      ok = false;
      break;
    }
    composed += (uint64_t)it.width * it.height;
    if (it.blend_method == WEBP_MUX_BLEND && it.has_alpha)
      largestBlended = std::max(largestBlended, (uint64_t)it.width * it.height);
    WebPDemuxReleaseIterator(&it);
  }
  ok = ok && CheckComposedPixels(composed, frame, error);
  if (ok && (uint64_t)width * height + largestBlended > kMaxDecodedPixels) {
    error = "needs a canvas of " + SizeText(width, height) + " and a frame of " + Millions(largestBlended) +
            " pixels, more than the " + Millions(kMaxDecodedPixels) + " this tool decodes";
    ok = false;
  }
  if (ok) {
    out.width = width;
    out.height = height;
    out.rgba.assign((size_t)width * height * 4, 0);
    out.frames = count;
  }
  std::vector<uint8_t> pixels;
  int disposeLeft = 0, disposeTop = 0, disposeRight = 0, disposeBottom = 0;  // to clear before the next
  for (int i = 0; ok && i <= frame; i++) {
    ok = WebPDemuxGetFrame(demux, i + 1, &it) != 0;
    if (!ok) break;
    for (int y = disposeTop; y < disposeBottom; y++)
      memset(&out.rgba[((size_t)y * width + disposeLeft) * 4], 0, (size_t)(disposeRight - disposeLeft) * 4);
    const int left = std::min(it.x_offset, width), top = std::min(it.y_offset, height);
    const int right = std::min(it.x_offset + it.width, width), bottom = std::min(it.y_offset + it.height, height);
    const bool inside = right - left == it.width && bottom - top == it.height;
    const bool blend = it.blend_method == WEBP_MUX_BLEND && it.has_alpha;
    if (inside && !blend) {
      // Replacing its rectangle: decoded straight onto the canvas.
      const size_t stride = (size_t)width * 4, at = ((size_t)top * width + left) * 4;
      ok = WebPDecodeRGBAInto(it.fragment.bytes, it.fragment.size, &out.rgba[at], out.rgba.size() - at, (int)stride) !=
           nullptr;
    } else {
      pixels.assign((size_t)it.width * it.height * 4, 0);
      ok = WebPDecodeRGBAInto(it.fragment.bytes, it.fragment.size, pixels.data(), pixels.size(), it.width * 4) !=
           nullptr;
      for (int y = top; ok && y < bottom; y++)
        for (int x = left; x < right; x++) {
          const uint8_t* src = &pixels[((size_t)(y - it.y_offset) * it.width + (x - it.x_offset)) * 4];
          uint8_t* dst = &out.rgba[((size_t)y * width + x) * 4];
          if (blend)
            BlendOver(src, dst);
          else
            memcpy(dst, src, 4);
        }
    }
    const bool dispose = it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
    disposeLeft = left, disposeTop = top, disposeRight = dispose ? right : left, disposeBottom = dispose ? bottom : top;
    WebPDemuxReleaseIterator(&it);
    if (!ok) error = "cannot be read as an animated WebP picture: frame " + std::to_string(i) + " is damaged";
  }
  WebPDemuxDelete(demux);
  if (!ok) {
    out.rgba.clear();
    return false;
  }
  NoteAlpha(out);
  return true;
}

// The ICC profile and EXIF orientation from an extended WebP file's chunks.
void WebpLooks(const Bytes& bytes, PictureLooks& looks) {
  WebPData data = {bytes.data(), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return;
  const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
  WebPChunkIterator chunk;
  if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    looks.profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    looks.orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
}

bool DecodeWebp(const Bytes& bytes, int frame, RgbaPicture& out, PictureLooks& looks, std::string& error) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    error = "cannot be read as a WebP picture";
    return false;
  }
  if (!CheckDeclaredSize((uint64_t)features.width, (uint64_t)features.height, error)) return false;
  WebpLooks(bytes, looks);
  if (!features.has_animation) {
    if (frame > 0) {
      error = "is a still picture: there is no frame " + std::to_string(frame);
      return false;
    }
    out.width = features.width;
    out.height = features.height;
    out.rgba.assign((size_t)out.width * out.height * 4, 0);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(), out.width * 4)) {
      error = "cannot be read as a WebP picture: its data is damaged";
      out.rgba.clear();
      return false;
    }
    NoteAlpha(out);
    return true;
  }
  return DecodeWebpAnimation(bytes, frame, out, error);
}

}  // namespace

bool ReadBoundedFile(const std::string& path, Bytes& out, std::string& error) {
  if (path == "-") return ReadAll(STDIN_FILENO, out, error);
  // Opened without waiting, so that a FIFO with no writer is refused instead of hanging.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot be read: ") + strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    error = std::string("cannot be read: ") + strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    error = "is a directory, not a file";
    ok = false;
  } else if (!S_ISREG(info.st_mode)) {
    error = std::string("is not a regular file (it is a ") +
            (S_ISFIFO(info.st_mode)   ? "FIFO"
             : S_ISCHR(info.st_mode)  ? "character device"
             : S_ISBLK(info.st_mode)  ? "block device"
             : S_ISSOCK(info.st_mode) ? "socket"
                                      : "special file") +
            ")";
    ok = false;
  } else if ((uint64_t)info.st_size > kMaxInputBytes) {
    error = "is " + std::to_string(info.st_size) + " bytes, larger than " + Megabytes(kMaxInputBytes) +
            ", more than any picture, player or show needs";
    ok = false;
  } else {
    ok = ReadAll(fd, out, error);
  }
  close(fd);
  return ok;
}

PictureFormat SniffFormat(const Bytes& b) {
  auto starts = [&](const char* magic, size_t length, size_t at = 0) {
    return b.size() >= at + length && memcmp(b.data() + at, magic, length) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
  if (starts("\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
  if (starts("GIF8", 4)) return PictureFormat::Gif;
  if (starts("BM", 2) && b.size() >= 26) return PictureFormat::Bmp;
  if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return PictureFormat::Webp;
  return PictureFormat::Unknown;
}

const char* FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Gif:
      return "GIF";
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Webp:
      return "WebP";
    default:
      return "unknown";
  }
}

bool DecodePicture(const Bytes& bytes, int frame, int maxWidth, int maxHeight, RgbaPicture& out, std::string& error) {
  out = RgbaPicture();
  const PictureFormat format = SniffFormat(bytes);
  if (frame > 0 && format != PictureFormat::Gif && format != PictureFormat::Webp) {
    error = std::string("is a still ") + FormatName(format) + " picture: there is no frame " + std::to_string(frame);
    return false;
  }
  bool ok = false;
  PictureLooks looks;
  switch (format) {
    case PictureFormat::Png:
      ok = DecodePng(bytes, out, looks, error);
      break;
    case PictureFormat::Jpeg:
      ok = DecodeJpeg(bytes, maxWidth, maxHeight, out, looks, error);
      break;
    case PictureFormat::Gif:
      ok = DecodeGif(bytes, frame, out, error);
      break;
    case PictureFormat::Webp:
      ok = DecodeWebp(bytes, frame, out, looks, error);
      break;
    case PictureFormat::Bmp:
      ok = ReadBmp(bytes, out, error);
      break;
    default:
      error = "is not a picture this tool reads (PNG, JPEG, GIF, BMP or WebP)";
      return false;
  }
  if (ok && !out.sourceWidth) {
    out.sourceWidth = out.width;
    out.sourceHeight = out.height;
  }
  if (ok) ok = ToSrgb(out, looks, error);
  if (ok) Orient(out, looks.orientation);
  return ok;
}

}  // namespace showtool
