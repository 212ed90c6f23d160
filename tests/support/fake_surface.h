// A stand-in 8-bit surface for tests of code that locks one: rows wider than the picture, padding
// that can be checked afterwards, and Lock results that can be injected.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace testsupport {

class FakeSurface : public IDirectDrawSurface {
 public:
  static constexpr uint8_t kUnwritten = 0xEE;  // every byte holds it until something is drawn

  // width x height pixels in rows of pitch bytes (pitch >= width); the bytes after each row's
  // width are padding that nothing may write.
  FakeSurface(int width, int height, int pitch);

  // What Lock will answer: its result, and whether it hands out a null pointer although it succeeds.
  HRESULT lockResult = DD_OK;
  bool nullPointer = false;

  // What was asked of it.
  int lockCalls = 0;
  int locks = 0;  // calls that succeeded
  int unlocks = 0;
  RECT lockRect = {};
  DWORD lockFlags = 0;
  DWORD descSize = 0;
  LPVOID unlockPointer = nullptr;

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  uint8_t At(int x, int y) const { return bytes_[(size_t)y * pitch_ + x]; }
  // The picture, row by row, without the padding.
  std::vector<uint8_t> Pixels() const;
  // True when every padding byte still holds kUnwritten.
  bool PaddingUntouched() const;
  void Fill(uint8_t value);

  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 0; }
  HRESULT Blt(LPRECT, IDirectDrawSurface*, LPRECT, DWORD, LPDDBLTFX) override { return DDERR_UNSUPPORTED; }
  HRESULT BltFast(DWORD, DWORD, IDirectDrawSurface*, LPRECT, DWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT Flip(IDirectDrawSurface*, DWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT GetAttachedSurface(LPDDSCAPS, IDirectDrawSurface**) override { return DDERR_UNSUPPORTED; }
  HRESULT GetDC(HDC*) override { return DDERR_UNSUPPORTED; }
  HRESULT ReleaseDC(HDC) override { return DDERR_UNSUPPORTED; }
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(LPVOID pixels) override;
  HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return DDERR_UNSUPPORTED; }
  HRESULT SetPalette(IDirectDrawPalette*) override { return DDERR_UNSUPPORTED; }
  HRESULT SetClipper(IDirectDrawClipper*) override { return DDERR_UNSUPPORTED; }

 private:
  int width_, height_, pitch_;
  // Exactly pitch x height bytes, so that the address sanitizer sees any write past the last row.
  std::vector<uint8_t> bytes_;
};

}  // namespace testsupport
