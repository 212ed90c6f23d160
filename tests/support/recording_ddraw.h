// Recording stand-ins for the DirectDraw interfaces: tests drive the scene through them and read what was asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/dc.h"
#include "platform/win32.h"

namespace testsupport {

// One fill, blit or flip asked of a fake surface.
struct DrawCall {
  enum Kind { Fill, Blit, Fast, Flip } kind;
  LONG x = 0, y = 0;  // BltFast's destination point
  IDirectDrawSurface* source = nullptr;
  bool hasRect = false;
  RECT rect = {0, 0, 0, 0};  // the source rectangle (Blt: the destination's)
  DWORD flags = 0;
  DWORD fillColor = 0;
};

// A surface that records what is asked of it and answers DD_OK (every source given to it must be a
// RecordingSurface too); with a log, each call is also noted there as "<name> <what>"; GetDC hands out a device context
// over its own pixels only when a test allows it.
class RecordingSurface final : public IDirectDrawSurface {
 public:
  RecordingSurface(DWORD width, DWORD height, std::vector<std::string>* log = nullptr, std::string label = "");

  ULONG AddRef() override { return ++references; }
  ULONG Release() override;
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags) override;
  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** out) override;
  HRESULT GetDC(HDC* out) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(LPVOID pixels) override;
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT SetClipper(IDirectDrawClipper*) override { return DD_OK; }

  // The BltFast calls, in order.
  std::vector<DrawCall> FastBlits() const;

  DWORD width, height;
  std::vector<BYTE> pixels;
  std::vector<DrawCall> calls;
  bool hasKey = false;
  DWORD key = 0;
  ULONG references = 1;
  int releases = 0;
  bool allowDC = false;  // GetDC fails (as on a lost surface) unless set
  int dcTaken = 0;       // GetDC calls that succeeded and have not been given back
  host::DeviceContext dc;
  const PALETTEENTRY* dcPalette = nullptr;

 private:
  void Note(const std::string& what);
  std::vector<std::string>* log_;

 public:
  const std::string name;  // as it appears in the log
};

class RecordingPalette final : public IDirectDrawPalette {
 public:
  explicit RecordingPalette(std::vector<std::string>* log = nullptr) : log_(log) {}
  ULONG AddRef() override { return 2; }
  ULONG Release() override {
    releases++;
    return 0;
  }
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

  PALETTEENTRY entries[256] = {};
  int setCalls = 0;
  int releases = 0;

 private:
  std::vector<std::string>* log_;
};

// A device whose surfaces are RecordingSurfaces, named "surface 1", "surface 2", … in the order made;
// the creation given in failAt (1 for the first) and every later one fail with DDERR_GENERIC.
class RecordingDirectDraw final : public IDirectDraw {
 public:
  ULONG AddRef() override { return 2; }
  ULONG Release() override {
    releases++;
    return 0;
  }
  HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** out, IUnknown* outer) override;
  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) override;
  HRESULT CreateClipper(DWORD, IDirectDrawClipper**, IUnknown*) override { return DDERR_UNSUPPORTED; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DD_OK; }
  HRESULT SetDisplayMode(DWORD, DWORD, DWORD) override { return DD_OK; }

  std::vector<std::string> log;
  std::vector<std::unique_ptr<RecordingSurface>> surfaces;
  int createCalls = 0;
  int failAt = 0;  // 0: never fail
  int releases = 0;
};

}  // namespace testsupport
