// Recording stand-ins for the DirectDraw interfaces.
#include "tests/support/recording_ddraw.h"

#include <cstring>

namespace testsupport {

// Stands in for DirectDraw by keeping records instead of drawing. Blt, BltFast and Flip append a
// DrawCall to the surface's own list and, through Note, a line to an optional log. Surfaces made
// by the fake device write to that device's log, so the order of calls across surfaces can be read
// in one place. A blit copies no image; among the drawing calls only a colour fill changes pixels.
// The log is held by plain pointer and has to outlive the surface that uses it.
RecordingSurface::RecordingSurface(DWORD w, DWORD h, std::vector<std::string>* log, std::string label)
    : width(w), height(h), pixels(size_t(w) * h, 0), log_(log), name(std::move(label)) {}

void RecordingSurface::Note(const std::string& what) {
  if (log_) log_->push_back(name + " " + what);
}

// Never deletes the object, as the device keeps its surfaces in a vector of its own. The reference
// count stops at 0 while releases goes on counting, so a surplus release still shows.
ULONG RecordingSurface::Release() {
  releases++;
  Note("release");
  return references > 0 ? --references : 0;
}

HRESULT RecordingSurface::Blt(LPRECT destRect, IDirectDrawSurface* src, LPRECT, DWORD flags, LPDDBLTFX fx) {
  DrawCall call{src ? DrawCall::Blit : DrawCall::Fill};
  call.source = src;
  call.flags = flags;
  if (destRect) {
    call.hasRect = true;
    call.rect = *destRect;
  }
  // Pixels are one byte each, so only the low byte of the colour is stored: 0x1FF fills with 0xFF,
  // while the record keeps 0x1FF.
  if (!src && fx && (flags & DDBLT_COLORFILL)) {
    call.fillColor = fx->dwFillColor;
    std::memset(pixels.data(), (int)(fx->dwFillColor & 0xFF), pixels.size());
  }
  Note(src ? "blit " + static_cast<RecordingSurface*>(src)->name : "fill " + std::to_string(call.fillColor));
  calls.push_back(call);
  return DD_OK;
}

HRESULT RecordingSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags) {
  DrawCall call{DrawCall::Fast};
  // A negative destination arrives as a huge DWORD, and the cast turns it back: 0xFFFFFFFB is
  // recorded and logged as -5.
  call.x = (LONG)x;
  call.y = (LONG)y;
  call.source = src;
  call.flags = flags;
  if (srcRect) {
    call.hasRect = true;
    call.rect = *srcRect;
  }
  Note("fast " + std::to_string(call.x) + "," + std::to_string(call.y) + " " +
       (src ? static_cast<RecordingSurface*>(src)->name : std::string("none")));
  calls.push_back(call);
  return DD_OK;
}

HRESULT RecordingSurface::Flip(IDirectDrawSurface*, DWORD flags) {
  DrawCall call{DrawCall::Flip};
  call.flags = flags;
  Note("flip");
  calls.push_back(call);
  return DD_OK;
}

HRESULT RecordingSurface::GetAttachedSurface(LPDDSCAPS, IDirectDrawSurface** out) {
  *out = nullptr;
  return DDERR_GENERIC;
}

HRESULT RecordingSurface::GetDC(HDC* out) {
  if (!allowDC) return DDERR_CANTCREATEDC;
  // There is one context per surface. Starting from a fresh one drops what an earlier user left in
  // it, and a second GetDC before ReleaseDC resets the same object.
  dc = host::DeviceContext{};
  dc.pixels = pixels.data();
  dc.pitch = (LONG)width;
  dc.width = (LONG)width;
  dc.height = (LONG)height;
  dc.palette = dcPalette;
  dcTaken++;
  Note("getdc");
  *out = host::ToHandle(&dc);
  return DD_OK;
}

HRESULT RecordingSurface::ReleaseDC(HDC handle) {
  // The handle alone is not enough: dc is a member, so its handle still matches after it was given
  // back. The count turns down a release with no GetDC behind it.
  if (handle != host::ToHandle(&dc) || dcTaken == 0) return DDERR_NODC;
  dcTaken--;
  Note("releasedc");
  return DD_OK;
}

HRESULT RecordingSurface::Lock(LPRECT, LPDDSURFACEDESC, DWORD, HANDLE) { return DDERR_GENERIC; }
HRESULT RecordingSurface::Unlock(LPVOID) { return DDERR_NOTLOCKED; }

HRESULT RecordingSurface::SetColorKey(DWORD flags, LPDDCOLORKEY colorKey) {
  if (flags != DDCKEY_SRCBLT || !colorKey) return DDERR_INVALIDPARAMS;
  hasKey = true;
  key = colorKey->dwColorSpaceLowValue;
  Note("key " + std::to_string(key));
  return DD_OK;
}

HRESULT RecordingSurface::SetPalette(IDirectDrawPalette*) { return DD_OK; }

std::vector<DrawCall> RecordingSurface::FastBlits() const {
  std::vector<DrawCall> out;
  for (const DrawCall& call : calls)
    if (call.kind == DrawCall::Fast) out.push_back(call);
  return out;
}

HRESULT RecordingPalette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY given) {
  // Subtracting avoids wrap-around: start 250 with count 0xFFFFFFFF would add up to 249 and pass,
  // but the count is compared with 6 here. Testing start first keeps 256 - start from wrapping.
  if (start > 256 || count > 256 - start || !given) return DDERR_INVALIDPARAMS;
  std::memcpy(entries + start, given, count * sizeof(PALETTEENTRY));
  setCalls++;
  if (log_) log_->push_back("palette");
  return DD_OK;
}

HRESULT RecordingDirectDraw::CreatePalette(DWORD, LPPALETTEENTRY, IDirectDrawPalette** out, IUnknown*) {
  *out = nullptr;
  return DDERR_UNSUPPORTED;
}

HRESULT RecordingDirectDraw::CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown*) {
  createCalls++;
  std::string size = std::to_string(desc->dwWidth) + "x" + std::to_string(desc->dwHeight);
  if (failAt != 0 && createCalls >= failAt) {
    log.push_back("create " + size + " failed");
    *out = nullptr;
    return DDERR_GENERIC;
  }
  std::string name = "surface " + std::to_string(surfaces.size() + 1);
  // The device owns the surface and the caller gets a borrowed pointer. It stays valid when the
  // vector grows, because only the unique_ptr moves.
  surfaces.push_back(std::make_unique<RecordingSurface>(desc->dwWidth, desc->dwHeight, &log, name));
  log.push_back("create " + size + " as " + name);
  *out = surfaces.back().get();
  return DD_OK;
}

}  // namespace testsupport
