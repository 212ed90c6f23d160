// The stand-in 8-bit surface for tests: locking hands out its rows; padding stays checkable.
#include "tests/support/fake_surface.h"

namespace testsupport {

FakeSurface::FakeSurface(int width, int height, int pitch)
    : width_(width), height_(height), pitch_(pitch), bytes_((size_t)pitch * height, kUnwritten) {}

std::vector<uint8_t> FakeSurface::Pixels() const {
  std::vector<uint8_t> pixels;
  pixels.reserve((size_t)width_ * height_);
  for (int y = 0; y < height_; y++)
    pixels.insert(pixels.end(), bytes_.begin() + (size_t)y * pitch_, bytes_.begin() + (size_t)y * pitch_ + width_);
  return pixels;
}

// Fill and Pixels stop at width_, so after a Fill this still tells whether drawing code strayed
// past a row's end. With pitch equal to width there is no padding and the answer is true.
bool FakeSurface::PaddingUntouched() const {
  for (int y = 0; y < height_; y++)
    for (int x = width_; x < pitch_; x++)
      if (At(x, y) != kUnwritten) return false;
  return true;
}

void FakeSurface::Fill(uint8_t value) {
  for (int y = 0; y < height_; y++)
    for (int x = 0; x < width_; x++) bytes_[(size_t)y * pitch_ + x] = value;
}

HRESULT FakeSurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) {
  // The request is recorded before the checks, so refused calls count in lockCalls too, while
  // locks rises on success alone.
  lockCalls++;
  lockFlags = flags;
  if (rect) lockRect = *rect;
  if (!desc) return DDERR_INVALIDPARAMS;
  descSize = desc->dwSize;
  // An injected failure leaves the descriptor's output fields as the caller set them.
  if (lockResult != DD_OK) return lockResult;
  // The rectangle must lie inside the surface, as a real surface refuses one that does not.
  RECT r = rect ? *rect : RECT{0, 0, width_, height_};
  // Right and bottom are exclusive, so a rectangle may end at width_ or height_, and an empty one
  // passes.
  if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left > r.right || r.top > r.bottom)
    return DDERR_INVALIDRECT;
  desc->lPitch = pitch_;
  desc->dwWidth = (DWORD)(r.right - r.left);
  desc->dwHeight = (DWORD)(r.bottom - r.top);
  // With a pitch of 16, a rectangle at left 3, top 2 starts at byte 35.
  desc->lpSurface = nullPointer ? nullptr : bytes_.data() + (size_t)r.top * pitch_ + r.left;
  locks++;
  return DD_OK;
}

HRESULT FakeSurface::Unlock(LPVOID pixels) {
  unlocks++;
  unlockPointer = pixels;
  return DD_OK;
}

}  // namespace testsupport
