// Host screen: an 8-bit frame shown through its palette in a 32-bit picture of any size, its aspect kept.
#include "platform/host/picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace host {
namespace {

void Black(uint32_t* out, int count) {
  if (count > 0) memset(out, 0, (size_t)count * 4);
}

// One row through the palette, eight pixels a step: the indices are read eight at once and the
// colours stored in order, which keeps the loads of the table independent of each other.
void Expand(const BYTE* in, int count, const uint32_t* colours, uint32_t* out) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    uint64_t eight;
    memcpy(&eight, in + x, 8);
    out[x] = colours[eight & 0xFF];
    out[x + 1] = colours[(eight >> 8) & 0xFF];
    out[x + 2] = colours[(eight >> 16) & 0xFF];
    out[x + 3] = colours[(eight >> 24) & 0xFF];
    out[x + 4] = colours[(eight >> 32) & 0xFF];
    out[x + 5] = colours[(eight >> 40) & 0xFF];
    out[x + 6] = colours[(eight >> 48) & 0xFF];
    out[x + 7] = colours[eight >> 56];
  }
  for (; x < count; x++) out[x] = colours[in[x]];
}

}  // namespace

Placement Letterbox(int width, int height, int destWidth, int destHeight) {
  Placement p;
  if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) return p;
  if ((int64_t)destWidth * height <= (int64_t)destHeight * width) {
    p.width = destWidth;
    p.height = std::max(1, (int)((int64_t)height * destWidth / width));
  } else {
    p.height = destHeight;
    p.width = std::max(1, (int)((int64_t)width * destHeight / height));
  }
  p.x = (destWidth - p.width) / 2;
  p.y = (destHeight - p.height) / 2;
  return p;
}

void DestinationToFrame(const Placement& placement, int frameWidth, int frameHeight, int* x, int* y) {
  if (placement.width <= 0 || placement.height <= 0) return;
  int64_t fx = (int64_t)(*x - placement.x) * frameWidth / placement.width;
  int64_t fy = (int64_t)(*y - placement.y) * frameHeight / placement.height;
  *x = (int)std::clamp<int64_t>(fx, 0, frameWidth - 1);
  *y = (int)std::clamp<int64_t>(fy, 0, frameHeight - 1);
}

void PictureScaler::Prepare(int frameWidth, int sourceX, int sourceWidth, const Placement& placement) {
  frameWidth_ = frameWidth;
  sourceX_ = sourceX;
  sourceWidth_ = sourceWidth;
  placement_ = placement;
  columns_.resize((size_t)placement.width);
  firstInside_ = placement.width;
  endInside_ = 0;
  for (int x = 0; x < placement.width; x++) {
    int64_t column = sourceX + (int64_t)x * sourceWidth / placement.width;
    bool inside = column >= 0 && column < frameWidth;
    columns_[(size_t)x] = inside ? (int32_t)column : -1;
    if (inside) {
      firstInside_ = std::min(firstInside_, x);
      endInside_ = x + 1;
    }
  }
  identity_ = placement.width == sourceWidth && sourceX >= 0 && sourceX + sourceWidth <= frameWidth;
  line_.assign((size_t)frameWidth, 0);
}

Placement PictureScaler::Draw(const BYTE* pixels, LONG pitch, int frameWidth, int frameHeight, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, const uint32_t colours[256], uint32_t* dest,
                              int destPitch, int destWidth, int destHeight) {
  Placement p = Letterbox(sourceWidth, sourceHeight, destWidth, destHeight);
  if (frameWidth != frameWidth_ || sourceX != sourceX_ || sourceWidth != sourceWidth_ || p.x != placement_.x ||
      p.width != placement_.width)
    Prepare(frameWidth, sourceX, sourceWidth, p);
  placement_ = p;
  // The frame columns that the picture shows, expanded once a row when the picture is not one to one.
  int lineFirst = std::max(0, sourceX), lineEnd = std::min(frameWidth, sourceX + sourceWidth);
  int lastRow = INT_MIN;
  const uint32_t* lastOut = nullptr;
  for (int y = 0; y < destHeight; y++) {
    uint32_t* out = (uint32_t*)((BYTE*)dest + (size_t)y * (size_t)destPitch);
    if (y < p.y || y >= p.y + p.height) {
      Black(out, destWidth);
      continue;
    }
    Black(out, p.x);
    Black(out + p.x + p.width, destWidth - p.x - p.width);
    uint32_t* picture = out + p.x;
    int row = sourceY + (int)((int64_t)(y - p.y) * sourceHeight / p.height);
    // A frame row shown on several picture rows is expanded for the first and copied for the others.
    if (row == lastRow) {
      memcpy(picture, lastOut, (size_t)p.width * 4);
      continue;
    }
    lastRow = row;
    lastOut = picture;
    if (row < 0 || row >= frameHeight) {
      Black(picture, p.width);
      continue;
    }
    const BYTE* in = pixels + (size_t)row * (size_t)pitch;
    if (identity_) {
      Expand(in + sourceX, p.width, colours, picture);
      continue;
    }
    Expand(in + lineFirst, lineEnd - lineFirst, colours, line_.data() + lineFirst);
    Black(picture, firstInside_);
    const int32_t* columns = columns_.data();
    const uint32_t* line = line_.data();
    for (int x = firstInside_; x < endInside_; x++) picture[x] = line[columns[x]];
    Black(picture + endInside_, p.width - endInside_);
  }
  return p;
}

}  // namespace host
