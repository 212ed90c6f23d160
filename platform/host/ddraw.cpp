// Host stand-in for DirectDraw: a device, 8-bit surfaces in memory, 256-entry palettes, blits and the flip.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/host/dc.h"
#include "platform/host/host.h"
#include "platform/host/screen.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QB_POISON(p, n) ((void)(p), (void)(n))
#define QB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace host {
namespace {

using testing::DDOp;

struct Palette;
struct Surface;
struct Clipper;

// The screen as the device sees it: the mode, the palette that colours it, the frames shown.
struct ScreenState {
  bool exclusive = false;
  HWND exclusiveWindow = NULL;
  bool modeSet = false;
  int width = 0, height = 0;  // the mode while set, else the desktop's
  Surface* primary = nullptr;
  PALETTEENTRY palette[256] = {};
};
ScreenState g_screen;

// Surfaces not asked to live in system memory share this much "video memory"; beyond it the
// platform answers DDERR_OUTOFVIDEOMEMORY, as a card that is full does.
const size_t kVideoMemory = 16u << 20;
const size_t kLargestSurface = 256u << 20;
size_t g_videoUsed = 0;

struct Palette final : IDirectDrawPalette {
  ULONG refs = 1;
  bool all256 = false;
  PALETTEENTRY entries[256];

  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  ULONG Drop();  // a reference the stand-in itself held (a surface's), not a call of the system's
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY source) override;
};

struct Clipper final : IDirectDrawClipper {
  ULONG refs = 1;
  HWND window = NULL;

  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  ULONG Drop();  // a reference the stand-in itself held (a surface's)
  HRESULT SetHWnd(DWORD flags, HWND window) override;
};

// What a surface's pixels are known to hold: everywhere the index of their last whole fill, except
// within the rectangles drawn since. A frame's clears then rewrite only what the frame before drew (a
// banner's strip, a few sprites) instead of the whole surface; past kTracked rectangles, or after a
// lock, nothing is known and the next fill is whole.
struct FillRecord {
  static const int kTracked = 32;
  bool known = true;  // the memory comes zeroed
  BYTE index = 0;
  int count = 0;
  RECT drawn[kTracked];

  void Note(const RECT& r) {
    if (!known || r.left >= r.right || r.top >= r.bottom) return;
    if (count == kTracked) {
      known = false;
      return;
    }
    drawn[count++] = r;
  }
};

struct Surface final : IDirectDrawSurface {
  ULONG refs = 1;
  LONG width = 0, height = 0, pitch = 0;
  BYTE* pixels = nullptr;
  size_t bytes = 0;
  FillRecord fill;  // goes with pixels, through flips too
  bool video = false;
  bool primary = false;
  Surface* back = nullptr;        // the front of a flip chain: its back buffer
  Surface* chainFront = nullptr;  // a back buffer: the front it goes with
  Palette* palette = nullptr;
  Clipper* clipper = nullptr;
  bool keyed = false;
  DWORD keyLow = 0, keyHigh = 0;
  int locks = 0;
  bool dcOut = false;
  DeviceContext dc;

  ~Surface() {
    QB_UNPOISON(pixels, bytes);
    free(pixels);
    if (video) g_videoUsed -= bytes;
  }
  bool Busy() const { return locks > 0 || dcOut; }
  // Pixels are reachable only while locked or lent to a device context, so that a pointer kept
  // after Unlock shows up in the sanitizer build; the stand-in's own code opens them briefly.
  void Open() { QB_UNPOISON(pixels, bytes); }
  void Close() {
    if (!Busy()) QB_POISON(pixels, bytes);
  }
  // Sets every pixel to index, rewriting only what is not known to hold it already.
  void FillWhole(BYTE index);
  bool Fits(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
  }

  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltPixels(LPRECT destRect, Surface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx, const RECT* clip);
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags) override;
  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** out) override;
  HRESULT GetDC(HDC* out) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(LPVOID pixels) override;
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
};

struct Device final : IDirectDraw {
  ULONG refs = 1;

  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** out, IUnknown* outer) override;
  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) override;
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override;
};

void NoteRelease(const char* what, ULONG left) { DirectDrawRecord().releases.push_back({what, left}); }

const char* SurfaceKind(const Surface* s) {
  if (s->primary) return "primary";
  if (s->chainFront) return "back buffer";
  return "offscreen";
}

Surface* NewSurface(LONG width, LONG height, bool video) {
  // The pitch is always larger than the width, so that code which confuses the two shows it.
  LONG pitch = (width / 16 + 1) * 16;
  size_t bytes = (size_t)pitch * (size_t)height;
  if (bytes > kLargestSurface) return nullptr;
  if (video && g_videoUsed + bytes > kVideoMemory) return nullptr;
  // Zeroed by calloc: a large surface's pages come zeroed from the system, and are only touched when drawn.
  BYTE* pixels = (BYTE*)calloc(bytes, 1);
  if (!pixels) return nullptr;
  Surface* s = new (std::nothrow) Surface;
  if (!s) {
    free(pixels);
    return nullptr;
  }
  s->width = width;
  s->height = height;
  s->pitch = pitch;
  s->pixels = pixels;
  s->bytes = bytes;
  s->video = video;
  if (video) g_videoUsed += bytes;
  s->Close();
  return s;
}

// Pixels a vector at a time: sixteen everywhere, thirty-two where the processor has the registers.
template <int N>
struct VectorOf;
template <>
struct VectorOf<16> {
  typedef BYTE Type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<32> {
  typedef BYTE Type __attribute__((vector_size(32)));
};
template <int N>
using PixelsOf = typename VectorOf<N>::Type;

// N source pixels over N destination pixels into result, leaving out those the key skips: for a single
// key index one test, for a range one unsigned comparison of the distance from its low end. (Vectors go
// by reference, as the wide ones may not be passed by value outside the wide version.)
template <int N>
[[gnu::always_inline]] inline void PastKey(const BYTE* in, const BYTE* out, const PixelsOf<N>& lows,
                                           const PixelsOf<N>& spans, bool single, BYTE* result) {
  PixelsOf<N> from, to;
  memcpy(&from, in, N);
  memcpy(&to, out, N);
  PixelsOf<N> skip = single ? (PixelsOf<N>)(from == lows) : (PixelsOf<N>)((PixelsOf<N>)(from - lows) <= spans);
  to = (to & skip) | (from & ~skip);
  memcpy(result, &to, N);
}

// One row of n >= N pixels, N at a time: the last N, which may overlap the ones before, are worked out
// first from the pixels as they were and stored last, so that no pixel is judged after being written.
template <int N>
[[gnu::always_inline]] inline void KeyedRow(BYTE* out, const BYTE* in, size_t n, const PixelsOf<N>& lows,
                                            const PixelsOf<N>& spans, bool single) {
  BYTE last[N];
  PastKey<N>(in + n - N, out + n - N, lows, spans, single, last);
  for (size_t c = 0; c + N <= n; c += N) PastKey<N>(in + c, out + c, lows, spans, single, out + c);
  memcpy(out + n - N, last, N);
}

template <int N>
[[gnu::always_inline]] inline void KeyedRows(BYTE* out, LONG outPitch, const BYTE* in, LONG inPitch, size_t n,
                                             int64_t h, BYTE low, BYTE high) {
  PixelsOf<N> lows, spans;
  memset(&lows, low, sizeof lows);
  memset(&spans, high - low, sizeof spans);
  // Each kind of key with a loop of its own.
  if (low == high) {
    for (int64_t row = 0; row < h; row++) KeyedRow<N>(out + row * outPitch, in + row * inPitch, n, lows, spans, true);
  } else {
    for (int64_t row = 0; row < h; row++) KeyedRow<N>(out + row * outPitch, in + row * inPitch, n, lows, spans, false);
  }
}

// A short row's fill as a few overlapping vector stores, no loop (which the compiler would turn back
// into a call of memset): for the rows of a sprite the call costs more than the stores, most of all in
// WebAssembly, where each memset of unknown length leaves the module for the browser's own.
const size_t kShortRow = 128;

inline void FillRow(BYTE* row, BYTE index, size_t n) {
  if (n < 16 || n > kShortRow) {
    memset(row, index, n);
    return;
  }
  PixelsOf<16> v;
  memset(&v, index, sizeof v);
  BYTE* last = row + n - 16;
  if (n > 64) {
    memcpy(row + 32, &v, 16);
    memcpy(row + 48, &v, 16);
    memcpy(last - 48, &v, 16);
    memcpy(last - 32, &v, 16);
  }
  if (n > 32) {
    memcpy(row + 16, &v, 16);
    memcpy(last - 16, &v, 16);
  }
  memcpy(row, &v, 16);
  memcpy(last, &v, 16);
}

// The keyed copy's vector loops, made for the processor found at load time where the platform picks
// among versions of a function (x86-64 Linux); elsewhere the sixteen-pixel one alone.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define QB_PER_PROCESSOR __attribute__((target_clones("avx2", "default")))
#else
#define QB_PER_PROCESSOR
#endif

QB_PER_PROCESSOR void KeyedRowsByVector(BYTE* out, LONG outPitch, const BYTE* in, LONG inPitch, size_t n, int64_t h,
                                        BYTE low, BYTE high) {
  if (n >= 32)
    KeyedRows<32>(out, outPitch, in, inPitch, n, h, low, high);
  else
    KeyedRows<16>(out, outPitch, in, inPitch, n, h, low, high);
}

// Copies h rows of n pixels, leaving out source pixels within [low, high]; rows are pitch bytes apart,
// taken bottom up when upwards. A vector at a time where source and destination are distinct surfaces,
// as a frame's sprites and banner are; a copy within one surface goes a pixel at a time.
void KeyedCopy(BYTE* out, LONG outPitch, const BYTE* in, LONG inPitch, size_t n, int64_t h, BYTE low, BYTE high,
               bool sameSurface, bool upwards) {
  if (sameSurface || n < 16) {
    for (int64_t i = 0; i < h; i++) {
      int64_t row = upwards ? h - 1 - i : i;
      const BYTE* from = in + row * inPitch;
      BYTE* to = out + row * outPitch;
      for (size_t c = 0; c < n; c++)
        if (from[c] < low || from[c] > high) to[c] = from[c];
    }
    return;
  }
  KeyedRowsByVector(out, outPitch, in, inPitch, n, h, low, high);
}

void CopyScreenPalette(const Palette* p) {
  if (p)
    memcpy(g_screen.palette, p->entries, sizeof g_screen.palette);
  else
    memset(g_screen.palette, 0, sizeof g_screen.palette);
}

// The front surface's pixels as the screen shows them now. wait: paced like a flip.
void ShowScreen(bool wait) {
  Surface* front = g_screen.primary;
  Screen* screen = GetScreen();
  if (!front || !screen) return;
  front->Open();
  screen->Present(front->pixels, front->pitch, front->width, front->height, g_screen.palette, wait);
  front->Close();
}

ULONG Palette::Release() {
  HRESULT injected;
  if (Injected(DDOp::Release, &injected)) return (ULONG)injected;
  if (refs == 0) return 0;
  NoteRelease("palette", refs - 1);
  return Drop();
}

ULONG Palette::Drop() {
  ULONG left = --refs;
  if (left == 0) {
    if (g_screen.primary && g_screen.primary->palette == this) g_screen.primary->palette = nullptr;
    delete this;
  }
  return left;
}

HRESULT Palette::SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY source) {
  HRESULT r;
  if (Injected(DDOp::SetEntries, &r)) return r;
  if (flags != 0 || !source || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  memcpy(entries + start, source, count * sizeof(PALETTEENTRY));
  if (!all256) {
    // Without DDPCAPS_ALLOW256 the first and last entries stay black and white.
    entries[0] = {0, 0, 0, 0};
    entries[255] = {255, 255, 255, 0};
  }
  // The screen shows the new colours at once.
  if (g_screen.primary && g_screen.primary->palette == this) {
    CopyScreenPalette(this);
    ShowScreen(false);
  }
  return DD_OK;
}

ULONG Clipper::Release() {
  HRESULT injected;
  if (Injected(DDOp::Release, &injected)) return (ULONG)injected;
  if (refs == 0) return 0;
  NoteRelease("clipper", refs - 1);
  return Drop();
}

ULONG Clipper::Drop() {
  ULONG left = --refs;
  if (left == 0) delete this;
  return left;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND handle) {
  HRESULT r;
  if (Injected(DDOp::SetHWnd, &r)) return r;
  if (flags != 0 || !WindowExists(handle)) return DDERR_INVALIDPARAMS;
  window = handle;
  return DD_OK;
}

void DestroySurface(Surface* s) {
  if (s->palette) s->palette->Drop();
  if (s->clipper) s->clipper->Drop();
  if (g_screen.primary == s) {
    g_screen.primary = nullptr;
    CopyScreenPalette(nullptr);
  }
  delete s;
}

ULONG Surface::Release() {
  HRESULT injected;
  if (Injected(DDOp::Release, &injected)) return (ULONG)injected;
  if (refs == 0) return 0;
  ULONG left = --refs;
  NoteRelease(SurfaceKind(this), left);
  // A back buffer belongs to its chain: it goes when the front does, whatever its own count.
  if (left == 0 && !chainFront) {
    if (back) DestroySurface(back);
    DestroySurface(this);
  }
  return left;
}

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface* srcInterface, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) {
  HRESULT r;
  if (Injected(DDOp::Blt, &r)) return r;
  // A copy onto the desktop's primary is the windowed present: it ends a frame whether or not it succeeds.
  bool present = !(flags & DDBLT_COLORFILL) && srcInterface && this == g_screen.primary && !back;
  // A clipper with a window keeps the drawing inside the window's client area on the screen (the
  // stand-in's windows never overlap, so that is all of it that shows).
  RECT clip;
  bool clipped = clipper && clipper->window && ClientRectOnScreen(clipper->window, &clip);
  r = BltPixels(destRect, static_cast<Surface*>(srcInterface), srcRect, flags, fx, clipped ? &clip : nullptr);
  if (r == DD_OK && this == g_screen.primary) ShowScreen(false);
  if (present) FramePresented();
  return r;
}

HRESULT Surface::BltPixels(LPRECT destRect, Surface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx, const RECT* clip) {
  RECT dest = destRect ? *destRect : RECT{0, 0, width, height};
  // Without a clipper a destination that leaves the surface is refused; with one it is clipped to
  // the clipper's area and the surface, and the part outside is left alone.
  RECT visible = dest;
  if (!clip) {
    if (!Fits(dest)) return DDERR_INVALIDRECT;
  } else {
    if (dest.left >= dest.right || dest.top >= dest.bottom) return DDERR_INVALIDRECT;
    LONG none = 0;
    visible = {std::max({dest.left, clip->left, none}), std::max({dest.top, clip->top, none}),
               std::min({dest.right, clip->right, width}), std::min({dest.bottom, clip->bottom, height})};
  }
  bool nothing = visible.left >= visible.right || visible.top >= visible.bottom;

  if (flags & DDBLT_COLORFILL) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    if (Busy()) return DDERR_SURFACEBUSY;
    if (nothing) return DD_OK;
    Open();
    if (visible.left == 0 && visible.top == 0 && visible.right == width && visible.bottom == height) {
      FillWhole((BYTE)fx->dwFillColor);
    } else {
      fill.Note(visible);
      for (LONG y = visible.top; y < visible.bottom; y++)
        FillRow(pixels + (size_t)y * pitch + visible.left, (BYTE)fx->dwFillColor, (size_t)(visible.right - visible.left));
    }
    Close();
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  RECT from = srcRect ? *srcRect : RECT{0, 0, src->width, src->height};
  if (!src->Fits(from)) return DDERR_INVALIDRECT;
  if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;
  if (nothing) return DD_OK;
  bool keyed = (flags & DDBLT_KEYSRC) && src->keyed;
  LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  LONG sw = from.right - from.left, sh = from.bottom - from.top;
  // The rows and columns of the destination drawn, counted from its corner.
  LONG firstRow = visible.top - dest.top, rows = visible.bottom - visible.top;
  LONG firstColumn = visible.left - dest.left, lastColumn = visible.right - dest.left;
  fill.Note(visible);
  Open();
  src->Open();
  // Scaled by picking the nearest source pixel; a copy onto itself takes rows in a safe order.
  bool upwards = src == this && dest.top > from.top;
  for (LONG i = 0; i < rows; i++) {
    LONG y = firstRow + (upwards ? rows - 1 - i : i);
    const BYTE* in = src->pixels + (size_t)(from.top + (LONG)((int64_t)y * sh / dh)) * src->pitch + from.left;
    BYTE* out = pixels + (size_t)(dest.top + y) * pitch + dest.left;
    if (sw == dw && !keyed) {
      memmove(out + firstColumn, in + firstColumn, (size_t)(lastColumn - firstColumn));
      continue;
    }
    for (LONG x = firstColumn; x < lastColumn; x++) {
      BYTE v = in[(int64_t)x * sw / dw];
      if (keyed && v >= src->keyLow && v <= src->keyHigh) continue;
      out[x] = v;
    }
  }
  src->Close();
  Close();
  return DD_OK;
}

// A row filled on its own costs about as much as this many bytes more than its width in one long fill
// (measured with glibc's memset on 640 x 480: a row of 32 bytes 5 ns, of 100 bytes 6.3 ns, the whole
// 10.4 us), so that a frame's twenty sprites of 100 rows are cleared sooner by one whole fill.
const size_t kRowCost = 128;

void Surface::FillWhole(BYTE index) {
  size_t piecemeal = 0;
  for (int i = 0; fill.known && i < fill.count; i++) {
    const RECT& r = fill.drawn[i];
    piecemeal += (size_t)(r.bottom - r.top) * (r.left == 0 && r.right == width ? pitch : kRowCost + (r.right - r.left));
  }
  if (!fill.known || fill.index != index || piecemeal >= bytes) {
    // In one pass with the rows' padding: one long fill is far faster than a row at a time, and
    // nothing shows or reads the padding.
    memset(pixels, index, bytes);
  } else {
    for (int i = 0; i < fill.count; i++) {
      const RECT& r = fill.drawn[i];
      BYTE* row = pixels + (size_t)r.top * pitch;
      if (r.left == 0 && r.right == width) {
        memset(row, index, (size_t)(r.bottom - r.top) * pitch);  // whole rows: one fill, padding and all
        continue;
      }
      for (LONG y = r.top; y < r.bottom; y++, row += pitch) FillRow(row + r.left, index, (size_t)(r.right - r.left));
    }
  }
  fill.known = true;
  fill.index = index;
  fill.count = 0;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* srcInterface, LPRECT srcRect, DWORD flags) {
  HRESULT r;
  if (Injected(DDOp::BltFast, &r)) return r;
  Surface* src = static_cast<Surface*>(srcInterface);
  if (!src) return DDERR_INVALIDPARAMS;
  RECT from = srcRect ? *srcRect : RECT{0, 0, src->width, src->height};
  if (!src->Fits(from)) return DDERR_INVALIDRECT;
  // BltFast neither clips nor scales: the rectangle must land wholly inside this surface.
  int64_t w = from.right - from.left, h = from.bottom - from.top;
  int64_t left = (LONG)x, top = (LONG)y;
  if (left < 0 || top < 0 || left + w > width || top + h > height) return DDERR_INVALIDRECT;
  if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;
  // A source without a key has nothing to skip: its keyed copy is a plain one.
  // A key range wholly above 255 matches no 8-bit pixel; one that reaches past it ends at 255.
  DWORD keyLow = src->keyLow, keyHigh = src->keyHigh > 255 ? 255 : src->keyHigh;
  bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) && src->keyed && keyLow <= keyHigh;
  fill.Note(RECT{(LONG)left, (LONG)top, (LONG)(left + w), (LONG)(top + h)});
  Open();
  src->Open();
  bool upwards = src == this && top > from.top;
  const BYTE* in = src->pixels + (size_t)from.top * src->pitch + from.left;
  BYTE* out = pixels + (size_t)top * pitch + left;
  if (keyed) {
    KeyedCopy(out, pitch, in, src->pitch, (size_t)w, h, (BYTE)keyLow, (BYTE)keyHigh, src == this, upwards);
  } else {
    for (int64_t i = 0; i < h; i++) {
      int64_t row = upwards ? h - 1 - i : i;
      memmove(out + row * pitch, in + row * src->pitch, (size_t)w);
    }
  }
  src->Close();
  Close();
  if (this == g_screen.primary) ShowScreen(false);
  return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface* target, DWORD flags) {
  HRESULT r;
  if (Injected(DDOp::Flip, &r)) return r;
  if (!back) return DDERR_NOTFLIPPABLE;
  if (target && target != back) return DDERR_INVALIDPARAMS;
  if (Busy() || back->Busy()) return DDERR_SURFACEBUSY;
  // The two buffers exchange roles: the interfaces stay, their memory changes places.
  std::swap(pixels, back->pixels);
  std::swap(fill, back->fill);
  ShowScreen((flags & DDFLIP_WAIT) != 0);
  FramePresented();
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** out) {
  HRESULT r;
  if (Injected(DDOp::GetAttachedSurface, &r)) return r;
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  *out = NULL;
  if (!back || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
  back->refs++;
  *out = back;
  return DD_OK;
}

HRESULT Surface::GetDC(HDC* out) {
  HRESULT r;
  if (Injected(DDOp::GetDC, &r)) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  if (dcOut) return DDERR_DCALREADYCREATED;
  if (locks > 0) return DDERR_SURFACEBUSY;
  dc = DeviceContext();
  dc.pixels = pixels;
  dc.pitch = pitch;
  dc.width = width;
  dc.height = height;
  // Text colours map onto the surface's own palette, else the display's.
  dc.palette = palette ? palette->entries : g_screen.palette;
  dcOut = true;
  Open();
  *out = ToHandle(&dc);
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC handle) {
  HRESULT r;
  if (Injected(DDOp::ReleaseDC, &r)) return r;
  if (!dcOut || FromHandle(handle) != &dc) return DDERR_NODC;
  dcOut = false;
  fill.Note(RECT{(LONG)dc.drawnLeft, (LONG)dc.drawnTop, (LONG)dc.drawnRight, (LONG)dc.drawnBottom});
  Close();
  if (this == g_screen.primary) ShowScreen(false);
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
  HRESULT r;
  if (Injected(DDOp::Lock, &r)) return r;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  RECT area = rect ? *rect : RECT{0, 0, width, height};
  if (!Fits(area)) return DDERR_INVALIDPARAMS;
  // One lock at a time, as the real call refuses a second one while the first stands.
  if (dcOut || locks > 0) return DDERR_SURFACEBUSY;
  locks++;
  // What is written through the lock is not seen.
  fill.known = false;
  Open();
  DWORD size = desc->dwSize;
  memset(desc, 0, sizeof *desc);
  desc->dwSize = size;
  desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT | DDSD_CAPS;
  desc->dwWidth = (DWORD)width;
  desc->dwHeight = (DWORD)height;
  desc->lPitch = pitch;
  desc->lpSurface = pixels + (size_t)area.top * pitch + area.left;
  desc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc->ddpfPixelFormat.dwFlags = 0x20 | 0x40;  // DDPF_PALETTEINDEXED8 | DDPF_RGB
  desc->ddpfPixelFormat.dwRGBBitCount = 8;
  desc->ddsCaps.dwCaps = primary ? DDSCAPS_PRIMARYSURFACE : (chainFront ? DDSCAPS_BACKBUFFER : DDSCAPS_OFFSCREENPLAIN);
  return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
  HRESULT r;
  if (Injected(DDOp::Unlock, &r)) return r;
  // An Unlock without its Lock is an error, not a no-op.
  if (locks == 0) return DDERR_NOTLOCKED;
  locks--;
  Close();
  if (this == g_screen.primary && locks == 0) ShowScreen(false);
  return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  HRESULT r;
  if (Injected(DDOp::SetColorKey, &r)) return r;
  if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
  if (!key) {
    keyed = false;
    return DD_OK;
  }
  keyed = true;
  keyLow = key->dwColorSpaceLowValue;
  // Without DDCKEY_COLORSPACE the key is the one index; the high value is not read.
  keyHigh = (flags & DDCKEY_COLORSPACE) ? key->dwColorSpaceHighValue : keyLow;
  return DD_OK;
}

HRESULT Surface::SetPalette(IDirectDrawPalette* paletteInterface) {
  HRESULT r;
  if (Injected(DDOp::SetPalette, &r)) return r;
  Palette* p = static_cast<Palette*>(paletteInterface);
  if (p) p->refs++;
  if (palette) palette->Drop();
  palette = p;
  if (this == g_screen.primary) {
    CopyScreenPalette(p);
    ShowScreen(false);
  }
  return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipperInterface) {
  HRESULT r;
  if (Injected(DDOp::SetClipper, &r)) return r;
  Clipper* c = static_cast<Clipper*>(clipperInterface);
  if (c) c->refs++;
  if (clipper) clipper->Drop();
  clipper = c;
  return DD_OK;
}

ULONG Device::Release() {
  HRESULT injected;
  if (Injected(DDOp::Release, &injected)) return (ULONG)injected;
  ULONG left = --refs;
  NoteRelease("device", left);
  if (left == 0) {
    // Releasing the device after exclusive use gives the screen back in its previous mode.
    if (g_screen.modeSet && GetScreen()) GetScreen()->RestoreMode();
    g_screen.modeSet = false;
    g_screen.exclusive = false;
    g_screen.exclusiveWindow = NULL;
    delete this;
  }
  return left;
}

HRESULT Device::CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** out, IUnknown* outer) {
  HRESULT r;
  if (Injected(DDOp::CreatePalette, &r)) return r;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!out || !entries || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
  *out = NULL;
  Palette* p = new (std::nothrow) Palette;
  if (!p) return DDERR_OUTOFMEMORY;
  p->all256 = (flags & DDPCAPS_ALLOW256) != 0;
  memcpy(p->entries, entries, sizeof p->entries);
  if (!p->all256) {
    p->entries[0] = {0, 0, 0, 0};
    p->entries[255] = {255, 255, 255, 0};
  }
  *out = p;
  return DD_OK;
}

HRESULT Device::CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) {
  HRESULT r;
  if (desc) DirectDrawRecord().surfaceDescs.push_back(*desc);
  if (Injected(DDOp::CreateSurface, &r)) return r;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!desc || !out || desc->dwSize != sizeof(DDSURFACEDESC) || !(desc->dwFlags & DDSD_CAPS))
    return DDERR_INVALIDPARAMS;
  *out = NULL;
  DWORD caps = desc->ddsCaps.dwCaps;
  // Every surface here is one byte a palette index: that is the one format that can be asked for.
  const DDPIXELFORMAT& format = desc->ddpfPixelFormat;
  if ((desc->dwFlags & DDSD_PIXELFORMAT) &&
      (format.dwSize != sizeof format || !(format.dwFlags & DDPF_PALETTEINDEXED8) || format.dwRGBBitCount != 8))
    return DDERR_INVALIDPIXELFORMAT;

  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (g_screen.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bool chain = (caps & DDSCAPS_FLIP) != 0;
    if (chain) {
      // A flip chain needs the screen to itself, and exactly the one back buffer the system asks for.
      if (!g_screen.exclusive) return DDERR_NOEXCLUSIVEMODE;
      if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount != 1)
        return DDERR_INVALIDCAPS;
    }
    if (!g_screen.modeSet && GetScreen()) GetScreen()->DesktopSize(&g_screen.width, &g_screen.height);
    Surface* front = NewSurface(g_screen.width, g_screen.height, true);
    if (!front) return DDERR_OUTOFVIDEOMEMORY;
    front->primary = true;
    if (chain) {
      Surface* backBuffer = NewSurface(g_screen.width, g_screen.height, true);
      if (!backBuffer) {
        delete front;
        return DDERR_OUTOFVIDEOMEMORY;
      }
      backBuffer->refs = 0;  // the chain holds it; GetAttachedSurface hands out the references
      backBuffer->chainFront = front;
      front->back = backBuffer;
    }
    g_screen.primary = front;
    CopyScreenPalette(nullptr);
    *out = front;
    return DD_OK;
  }

  if (!(caps & DDSCAPS_OFFSCREENPLAIN) || !(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) ||
      desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 0x7FFF || desc->dwHeight > 0x7FFF)
    return DDERR_INVALIDPARAMS;
  bool video = !(caps & DDSCAPS_SYSTEMMEMORY);
  Surface* s = NewSurface((LONG)desc->dwWidth, (LONG)desc->dwHeight, video);
  if (!s) return video ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  *out = s;
  return DD_OK;
}

HRESULT Device::CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) {
  HRESULT r;
  if (Injected(DDOp::CreateClipper, &r)) return r;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!out || flags != 0) return DDERR_INVALIDPARAMS;
  *out = new (std::nothrow) Clipper;
  return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags) {
  HRESULT r;
  DirectDrawRecord().cooperativeFlags = flags;
  DirectDrawRecord().cooperativeWindow = window;
  if (Injected(DDOp::SetCooperativeLevel, &r)) return r;
  bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  bool normal = (flags & DDSCL_NORMAL) != 0;
  if (exclusive != fullScreen || exclusive == normal) return DDERR_INVALIDPARAMS;
  if (exclusive && !WindowExists(window)) return DDERR_INVALIDPARAMS;
  g_screen.exclusive = exclusive;
  g_screen.exclusiveWindow = exclusive ? window : NULL;
  return DD_OK;
}

HRESULT Device::SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
  HRESULT r;
  DirectDrawRecord().modeSet = true;
  DirectDrawRecord().mode[0] = width;
  DirectDrawRecord().mode[1] = height;
  DirectDrawRecord().mode[2] = bpp;
  if (Injected(DDOp::SetDisplayMode, &r)) return r;
  if (!g_screen.exclusive) return DDERR_NOEXCLUSIVEMODE;
  // The host screen has palette colour only.
  if (bpp != 8 || width == 0 || height == 0 || width > 4096 || height > 4096) return DDERR_INVALIDMODE;
  Screen* screen = GetScreen();
  if (!screen || !screen->SetMode((int)width, (int)height)) return DDERR_INVALIDMODE;
  g_screen.modeSet = true;
  g_screen.width = (int)width;
  g_screen.height = (int)height;
  return DD_OK;
}

}  // namespace

bool PaintDesktop(const RECT& area, const BYTE* source, LONG pitch, const PALETTEENTRY* colours) {
  Surface* desktop = g_screen.primary;
  if (!desktop || desktop->back || desktop->Busy()) return false;
  // Each of the source's colours as the desktop's nearest index; the same colours, the same indices.
  BYTE map[256];
  bool same = !colours || memcmp(colours, g_screen.palette, sizeof g_screen.palette) == 0;
  for (int i = 0; i < 256; i++)
    map[i] =
        same ? (BYTE)i : NearestIndex(g_screen.palette, RGB(colours[i].peRed, colours[i].peGreen, colours[i].peBlue));
  LONG none = 0;
  LONG left = std::max(area.left, none), top = std::max(area.top, none);
  LONG right = std::min(area.right, desktop->width), bottom = std::min(area.bottom, desktop->height);
  desktop->fill.Note(RECT{left, top, right, bottom});
  desktop->Open();
  for (LONG y = top; y < bottom; y++) {
    const BYTE* in = source + (size_t)(y - area.top) * pitch + (left - area.left);
    BYTE* out = desktop->pixels + (size_t)y * desktop->pitch;
    for (LONG x = left; x < right; x++) out[x] = map[*in++];
  }
  desktop->Close();
  ShowScreen(false);
  FramePresented();
  return true;
}

}  // namespace host

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* out, IUnknown* outer) {
  using namespace host;
  HRESULT r;
  DirectDrawRecord().driver = (uintptr_t)driver;
  if (Injected(DDOp::DirectDrawCreate, &r)) {
    if (out) *out = NULL;
    return r;
  }
  if (!out) return DDERR_INVALIDPARAMS;
  *out = NULL;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Only the primary display, with or without hardware help (the two special identifiers).
  if (driver != NULL && (uintptr_t)driver != 1 && (uintptr_t)driver != DDCREATE_EMULATIONONLY)
    return DDERR_INVALIDDIRECTDRAWGUID;
  // Without a screen there is no display to draw on.
  if (!GetScreen()) return DDERR_NODIRECTDRAWHW;
  Device* device = new (std::nothrow) Device;
  if (!device) return DDERR_OUTOFMEMORY;
  *out = device;
  return DD_OK;
}

namespace host::testing {
const PALETTEENTRY* ScreenPalette() { return g_screen.palette; }
}  // namespace host::testing
