// quillbrook-show preview: the show played by the player's own system code on the headless screen,
// its presented frames written as an animated GIF in the show's palette, or as PNG files.
#include "tools/show_preview.h"

#include <gif_lib.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tools/show_file.h"
#include "tools/tool_args.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show);

namespace showtool {
namespace {

constexpr int kPlayerRate = 60;  // frames a second the player presents (it waits for each retrace)

// The GIF's default size and rate keep it small enough to mail or post: at 320 x 240 and 15 frames a
// second even a show whose every pixel changes in every frame takes about 10 MB for 10 seconds.
// PNG frames are there to look at the player's own pixels, so they stay full size.
constexpr double kDefaultGifScale = 0.5;
constexpr int kDefaultRate = 15;

const char kPreviewHelp[] =
    "Usage: quillbrook-show preview SHOW -o PREVIEW.gif [--seconds S | --frames N] [--scale F]\n"
    "                               [--rate R] [--seed N]\n"
    "\n"
    "Plays SHOW with the player's own code on a screen of its own, without opening a window, and\n"
    "writes the frames it presents: an animated GIF in the show's palette, or, for -o NAME.png,\n"
    "every frame as NAME-00001.png, NAME-00002.png, ...\n"
    "The GIF is written frame by frame as the show plays. By default it is small enough to mail or\n"
    "post: half the player's size at 15 frames a second, about 10 MB at most for 10 seconds;\n"
    "--scale 1 --rate 60 gives every frame at full size.\n"
    "  --seconds S           how long a stretch of the show, up to 600 [10]\n"
    "  --frames N            or so many of the player's frames (60 a second)\n"
    "  --scale F             the size against the player's 640 x 480 screen, 0.1 to 4 [0.5 for\n"
    "                        the GIF, 1 for PNG frames]\n"
    "  --rate R              frames a second in the GIF, 1 to 60: at 60 every frame is kept, but\n"
    "                        browsers slow frames shorter than 2 hundredths down to 10 [15]\n"
    "  --seed N              the clock reading that the sprites' random start comes from (the\n"
    "                        player reads the real clock) [the real clock]\n"
    "  -o, --output FILE     the file to write (a new or regular file)\n";

// The show's block moved to where this build's system reads it, in a file that lives in memory only.
class ShowInMemory {
 public:
  ShowInMemory(const Bytes& file, uint64_t at) {
    fd_ = memfd_create("quillbrook-preview", MFD_CLOEXEC);
    if (fd_ < 0) Refuse(std::string("cannot make the preview's show in memory: ") + strerror(errno));
    Bytes block(file.begin() + (ptrdiff_t)at, file.end());
    const int64_t shift = (int64_t)showwriter::kHostBlockOffset - (int64_t)at;
    for (int i = 0; i < showwriter::kRecordCount; i++) {
      const uint32_t field = showwriter::ImageRecordOffset(i) + showwriter::kDataOffsetAt;
      const int64_t moved = (int64_t)showwriter::GetLong(block, field) + shift;
      if (moved >= 0 && moved <= INT32_MAX) showwriter::PutLong(block, field, (int32_t)moved);
    }
    bool ok = ftruncate(fd_, showwriter::kHostBlockOffset) == 0;
    for (size_t done = 0; ok && done < block.size();) {
      const ssize_t n = pwrite(fd_, block.data() + done, block.size() - done, showwriter::kHostBlockOffset + done);
      ok = n > 0;
      done += ok ? (size_t)n : 0;
    }
    if (!ok) Refuse(std::string("cannot make the preview's show in memory: ") + strerror(errno));
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~ShowInMemory() { close(fd_); }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The temporary file being written, removed as well when the preview is interrupted.
char g_temporaryPath[PATH_MAX + 16];

void RemoveTemporaryAndEnd(int signal) {
  unlink(g_temporaryPath);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// The file being written: a temporary file beside the output, renamed onto it once whole, and
// removed when anything goes wrong, so that nothing is left half done.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : path_(path), temporary_(path + ".tmp-XXXXXX") {
    if (temporary_.size() >= sizeof g_temporaryPath) Refuse("cannot write " + path + ": its name is too long");
    fd_ = mkstemp(&temporary_[0]);
    if (fd_ < 0) Refuse("cannot write " + path + ": " + strerror(errno));
    snprintf(g_temporaryPath, sizeof g_temporaryPath, "%s", temporary_.c_str());
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, RemoveTemporaryAndEnd);
  }
  ~OutputFile() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    if (fd_ >= 0) close(fd_);
    if (!done_) unlink(temporary_.c_str());
  }
  int fd() const { return fd_; }
  void Commit() {
    const bool ok = fchmod(fd_, 0644) == 0 && close(fd_) == 0;
    fd_ = -1;
    if (!ok || rename(temporary_.c_str(), path_.c_str()) != 0) Refuse("cannot write " + path_ + ": " + strerror(errno));
    done_ = true;
  }

 private:
  std::string path_, temporary_;
  int fd_ = -1;
  bool done_ = false;
};

// The frames of the GIF, written to the file as they come: each one only the part of the screen
// that changed, the pixels it keeps see-through, and a frame no different from the one before
// folded into that one's time.
class GifWriter {
 public:
  GifWriter(int fd, int width, int height, const PALETTEENTRY* palette) : fd_(fd), width_(width), height_(height) {
    int error = 0;
    gif_ = EGifOpen(this, Write, &error);
    if (!gif_) Refuse("cannot start the GIF");
    EGifSetGifVersion(gif_, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; i++) map->Colors[i] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue};
    bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Played again and again, as a screen saver is.
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) Failed("cannot write the GIF's header");
  }
  ~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }

  void Add(const std::vector<uint8_t>& frame, int delay) {
    if (!pending_.empty() && frame == pending_) {
      pendingDelay_ += delay;
      return;
    }
    if (!pending_.empty()) Emit();
    pending_ = frame;
    pendingDelay_ = delay;
  }

  // Writes the last frame and the trailer; the size of the whole GIF.
  uint64_t Finish() {
    if (!pending_.empty()) Emit();
    int error = 0;
    const bool ok = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    if (!ok) Failed("cannot finish the GIF");
    return written_;
  }

  int frames() const { return frames_; }

 private:
  static int Write(GifFileType* gif, const GifByteType* data, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    for (int done = 0; done < length;) {
      const ssize_t n = write(self->fd_, data + done, (size_t)(length - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        self->writeError_ = n < 0 ? errno : ENOSPC;
        return done;
      }
      done += (int)n;
    }
    self->written_ += (uint64_t)length;
    return length;
  }

  [[noreturn]] void Failed(const std::string& what) {
    Refuse(writeError_ ? what + ": " + strerror(writeError_) : what);
  }

  void Emit() {
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (!shown_.empty()) {
      left = width_, top = height_, right = -1, bottom = -1;
      for (int y = 0; y < height_; y++)
        for (int x = 0; x < width_; x++)
          if (pending_[(size_t)y * width_ + x] != shown_[(size_t)y * width_ + x]) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
      if (right < 0) left = top = right = bottom = 0;  // nothing changed: one pixel, as it is
    }
    const int w = right - left + 1, h = bottom - top + 1;
    // An index that no changed pixel has stands for "as before".
    bool used[256] = {};
    for (int y = top; y <= bottom; y++)
      for (int x = left; x <= right; x++) {
        const size_t i = (size_t)y * width_ + x;
        if (shown_.empty() || pending_[i] != shown_[i]) used[pending_[i]] = true;
      }
    int keep = -1;
    for (int i = 255; i >= 0 && keep < 0 && !shown_.empty(); i--)
      if (!used[i]) keep = i;
    std::vector<GifPixelType> rows((size_t)w * h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const size_t i = (size_t)(top + y) * width_ + left + x;
        rows[(size_t)y * w + x] = (GifPixelType)(keep >= 0 && pending_[i] == shown_[i] ? keep : pending_[i]);
      }
    // Each frame stays (disposal 1) for its delay in hundredths of a second.
    const GifByteType control[4] = {(GifByteType)(0x04 | (keep >= 0 ? 1 : 0)), (GifByteType)(pendingDelay_ & 0xFF),
                                    (GifByteType)(pendingDelay_ >> 8), (GifByteType)(keep >= 0 ? keep : 0)};
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
              EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; y++) ok = EGifPutLine(gif_, &rows[(size_t)y * w], w) == GIF_OK;
    if (!ok) Failed("cannot write a frame of the GIF");
    shown_ = pending_;
    frames_++;
  }

  int fd_;
  int width_, height_;
  uint64_t written_ = 0;
  int writeError_ = 0;
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> shown_, pending_;
  int pendingDelay_ = 0;
  int frames_ = 0;
};

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// One frame as an 8-bit PNG with the show's palette.
Bytes EncodePng(const std::vector<uint8_t>& frame, int width, int height, const PALETTEENTRY* palette) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    Refuse("cannot write a PNG frame");
  }
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue};
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, &frame[(size_t)y * width]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

double Decimal(const Options& o, const std::string& name, double fallback, double low, double high) {
  if (!o.Has(name)) return fallback;
  const std::string text = o.Get(name);
  // Plain decimal only: strtod would also take hexadecimal ("0x10" is 16), exponents and spaces.
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point + 1);
  const bool plain = text.size() <= 12 && whole.find_first_not_of("0123456789") == std::string::npos &&
                     fraction.find_first_not_of("0123456789") == std::string::npos &&
                     !(whole.empty() && fraction.empty());
  const double value = plain ? strtod(text.c_str(), nullptr) : -1;
  if (!plain || !(value >= low && value <= high)) {
    char range[64];
    snprintf(range, sizeof range, " must be a number from %g to %g, not ", low, high);
    Refuse(name + range + Quote(text));
  }
  return value;
}

// When GIF frame k starts, in whole hundredths of a second, rounded up (2, 2, 1 at 60 a second).
long long Hundredths(long long frame, int rate) { return (frame * 100 + rate - 1) / rate; }

std::string WithoutPng(const std::string& path) { return path.substr(0, path.size() - 4); }

std::string FrameName(const std::string& output, int frame) {
  char number[16];
  snprintf(number, sizeof number, "-%05d.png", frame);
  return WithoutPng(output) + number;
}

// "[#####.....]  45 %" on a terminal, redrawn as the percentage grows.
class Progress {
 public:
  Progress(int total, std::ostream& err)
      : total_(total), err_(err), shown_(isatty(STDERR_FILENO) && total > kPlayerRate) {}
  void Update(int done) {
    if (!shown_) return;
    const int percent = done * 100 / total_;
    if (percent == last_) return;
    last_ = percent;
    const int filled = percent * 30 / 100;
    err_ << "\rpreview [" << std::string(filled, '#') << std::string(30 - filled, '.') << "] " << percent << " %"
         << std::flush;
  }
  ~Progress() {
    if (shown_) err_ << "\r" << std::string(50, ' ') << "\r" << std::flush;
  }

 private:
  int total_;
  std::ostream& err_;
  bool shown_;
  int last_ = -1;
};

// The PNG files written so far, removed unless all of them are kept: nothing is left half done.
struct PngFrames {
  const std::string& output;
  int count = 0;
  bool kept = false;
  ~PngFrames() {
    for (int i = 1; i <= count && !kept; i++) unlink(FrameName(output, i).c_str());
  }
};

int Preview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> all = {"preview"};
  all.insert(all.end(), args.begin(), args.end());
  Options o = ParseOptions(all, "preview", {"--output", "--seconds", "--frames", "--scale", "--rate", "--seed"}, {});
  if (o.help) {
    out << kPreviewHelp;
    return 0;
  }
  if (o.operands.empty()) Refuse("missing SHOW: the show to preview");
  OnlyOperands(o, 1, "preview");
  const std::string showPath = o.operands[0];
  const std::string output = RequireOne(o, "--output", "PREVIEW.gif (or -o PREVIEW.gif): the file to write");
  const bool png = output.size() > 4 && Lower(output.substr(output.size() - 4)) == ".png";
  if (!png && !(output.size() > 4 && Lower(output.substr(output.size() - 4)) == ".gif"))
    Refuse("the output " + output + " must end in .gif (an animated GIF) or .png (a PNG file a frame)");
  if (o.Has("--seconds") && o.Has("--frames")) Refuse("--seconds and --frames cannot go together");
  const int frames = o.Has("--frames") ? Number(o, "--frames", 0, 1, 600 * kPlayerRate)
                                       : (int)std::lround(Decimal(o, "--seconds", 10, 0.1, 600) * kPlayerRate);
  const double scale = Decimal(o, "--scale", png ? 1 : kDefaultGifScale, 0.1, 4);
  const int rate = Number(o, "--rate", kDefaultRate, 1, kPlayerRate);
  const long long seed = o.Has("--seed") ? Number(o, "--seed", 0, 0, 999999999) : (long long)time(nullptr);

  const Bytes file = ReadInput(showPath, "show");
  const BlockSearch search = RequireShowBlock(file, showPath);
  const std::string target = png ? output : OutputTarget(output);
  if (SameFile(output, showPath)) Refuse("the output " + output + " would replace the show");
  std::unique_ptr<OutputFile> gifFile(png ? nullptr : new OutputFile(target));
  PngFrames pngFrames{output};

  // The player's run mode, on the headless screen, until the frame limit asks the window to close.
  ShowInMemory show(file, search.offset);
  host::testing::UseHeadlessScreen();
  host::testing::SetClock(seed);
  const std::string commandLine = "\"" + show.path() + "\" /s";
  host::testing::SetCommandLine(commandLine.c_str());
  host::testing::SetFrameLimit(frames);

  const int width = std::max(1, (int)std::lround(kScreenWidth * scale));
  const int height = std::max(1, (int)std::lround(kScreenHeight * scale));
  std::unique_ptr<GifWriter> gif;
  std::vector<uint8_t> scaled((size_t)width * height);
  int presented = 0, kept = 0;
  Progress progress(frames, err);
  std::string failure;
  host::testing::SetPresentObserver([&](int) {
    const host::testing::Frame& frame = host::testing::LastFrame();
    if (presented >= frames || frame.width < 1 || failure.size()) return;
    // Nearest pixels: the show's own palette indices, never a blend of them.
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        scaled[(size_t)y * width + x] =
            frame.indices[(size_t)(y * frame.height / height) * frame.width + x * frame.width / width];
    try {
      if (png) {
        WriteOutput(FrameName(output, pngFrames.count + 1), EncodePng(scaled, width, height, frame.palette), 0644);
        pngFrames.count++;
      } else {
        // GIF frame k stands at k / rate seconds and shows the player's frame of that moment; its
        // delay runs to the next one, in whole hundredths that add up to the real time.
        if (!gif) gif.reset(new GifWriter(gifFile->fd(), width, height, frame.palette));
        // The last one's delay ends with the stretch.
        const long long end = Hundredths(frames, kPlayerRate);
        while ((long long)kept * kPlayerRate / rate == presented) {
          const int delay = (int)(std::min(Hundredths(kept + 1, rate), end) - Hundredths(kept, rate));
          gif->Add(scaled, delay);
          kept++;
        }
      }
    } catch (const Refusal& refusal) {
      failure = refusal.message;
    } catch (const std::bad_alloc&) {
      failure = kOutOfMemory;
    }
    presented++;
    progress.Update(presented);
  });
  static int moduleAnchor;
  WinMain((HINSTANCE)&moduleAnchor, NULL, const_cast<LPSTR>("/s"), SW_SHOWNORMAL);
  host::testing::SetPresentObserver(nullptr);
  std::string refusal = failure;
  for (const auto& box : host::testing::MessageBoxCalls())
    if (refusal.empty()) refusal = "the player stopped the show with the message \"" + box.text + box.caption + "\"";
  if (refusal.empty() && presented == 0) refusal = "the player presented no frame of the show";
  if (!refusal.empty()) Refuse(refusal);

  if (png) {
    pngFrames.kept = true;
    out << WithoutPng(output) << "-00001.png to " << FrameName(output, pngFrames.count) << ": " << pngFrames.count
        << " frames of the show, " << width << " x " << height << ", seed " << seed << "\n";
    return 0;
  }
  const uint64_t size = gif->Finish();
  gifFile->Commit();
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%.2f", (double)presented / kPlayerRate);
  out << output << ": " << size << " bytes, " << width << " x " << height << ", " << seconds << " s (" << presented
      << " frames of the player, " << kept << " at " << rate << " a second, " << gif->frames() << " in the GIF), seed "
      << seed << "\n";
  return 0;
}

}  // namespace

int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Preview(args, out, err);
  } catch (const Refusal& refusal) {
    err << "quillbrook-show: " << refusal.message << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "quillbrook-show: " << kOutOfMemory << "\n";
    return 1;
  }
}

}  // namespace showtool
