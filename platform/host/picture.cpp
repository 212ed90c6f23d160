// Host screen: an 8-bit frame shown through its palette in a 32-bit picture of any size, its aspect kept.
#include "platform/host/picture.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

void BlackRows(uint32_t* out, size_t pitch, int rows, int count) {
  for (int r = 0; r < rows; r++) Black(out + (size_t)r * pitch, count);
}

// The first row's count pixels into the rows after it, pitch pixels apart.
void CopyRows(uint32_t* out, size_t pitch, int rows, int count) {
  for (int r = 1; r < rows; r++) memcpy(out + (size_t)r * pitch, out, (size_t)count * 4);
}

typedef void (*BlockScaler)(const uint32_t* line, const int32_t* starts, const uint32_t* indices, int blocks,
                            uint32_t* out, size_t pitch, int rows);

// Each block: the eight line pixels from its start, shuffled into its eight picture columns, stored
// into each of the rows.
void ScaleBlocks(const uint32_t* line, const int32_t* starts, const uint32_t* indices, int blocks, uint32_t* out,
                 size_t pitch, int rows) {
  for (int b = 0; b < blocks; b++) {
    const uint32_t* from = line + starts[b];
    const uint32_t* index = indices + 8 * b;
    uint32_t* to = out + 8 * b;
    for (int i = 0; i < 8; i++) to[i] = from[index[i]];
  }
  CopyRows(out, pitch, rows, 8 * blocks);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void ScaleBlocksAvx2(const uint32_t* line, const int32_t* starts,
                                                     const uint32_t* indices, int blocks, uint32_t* out, size_t pitch,
                                                     int rows) {
  for (int b = 0; b < blocks; b++) {
    __m256i from = _mm256_loadu_si256((const __m256i*)(line + starts[b]));
    __m256i v = _mm256_permutevar8x32_epi32(from, _mm256_loadu_si256((const __m256i*)(indices + 8 * b)));
    uint32_t* to = out + 8 * b;
    for (int r = 0; r < rows; r++, to += pitch) _mm256_storeu_si256((__m256i*)to, v);
  }
}
#endif

BlockScaler ChooseBlockScaler(bool shuffles) {
#if defined(__x86_64__)
  if (shuffles && __builtin_cpu_supports("avx2")) return ScaleBlocksAvx2;
#endif
  (void)shuffles;
  return ScaleBlocks;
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

PictureScaler::PictureScaler(bool shuffles) : scaleBlocks_(ChooseBlockScaler(shuffles)) {}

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
  // Columns inside the frame are consecutive and rise; a block fits when its last column is within
  // eight of its first (always, where the picture is at least as wide as the frame's part it shows).
  int candidates = endInside_ > firstInside_ ? (endInside_ - firstInside_) / 8 : 0;
  blockStart_.resize((size_t)candidates);
  blockIndex_.resize((size_t)candidates * 8);
  blocks_ = 0;
  for (int b = 0; b < candidates; b++) {
    int first = firstInside_ + 8 * b;
    int32_t start = columns_[(size_t)first];
    if (columns_[(size_t)first + 7] - start >= 8) break;
    blockStart_[(size_t)b] = start;
    for (int i = 0; i < 8; i++) blockIndex_[(size_t)b * 8 + i] = (uint32_t)(columns_[(size_t)first + i] - start);
    blocks_ = b + 1;
  }
  line_.assign((size_t)frameWidth + 8, 0);
}

void PictureScaler::DrawBars(uint32_t* dest, int destPitch, int destWidth, int destHeight, const Placement& p) {
  size_t pitch = (size_t)destPitch / 4;
  BlackRows(dest, pitch, p.y, destWidth);
  BlackRows(dest + (size_t)p.y * pitch, pitch, p.height, p.x);
  BlackRows(dest + (size_t)p.y * pitch + p.x + p.width, pitch, p.height, destWidth - p.x - p.width);
  int below = p.y + p.height;
  BlackRows(dest + (size_t)below * pitch, pitch, destHeight - below, destWidth);
  barsDest_ = dest;
  barsPitch_ = destPitch;
  barsWidth_ = destWidth;
  barsHeight_ = destHeight;
  barsPlacement_ = p;
}

Placement PictureScaler::Draw(const BYTE* pixels, LONG pitch, int frameWidth, int frameHeight, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, const uint32_t colours[256], uint32_t* dest,
                              int destPitch, int destWidth, int destHeight) {
  Placement p = Letterbox(sourceWidth, sourceHeight, destWidth, destHeight);
  if (frameWidth != frameWidth_ || sourceX != sourceX_ || sourceWidth != sourceWidth_ || p.x != placement_.x ||
      p.width != placement_.width)
    Prepare(frameWidth, sourceX, sourceWidth, p);
  placement_ = p;
  if (dest != barsDest_ || destPitch != barsPitch_ || destWidth != barsWidth_ || destHeight != barsHeight_ ||
      p.x != barsPlacement_.x || p.y != barsPlacement_.y || p.width != barsPlacement_.width ||
      p.height != barsPlacement_.height)
    DrawBars(dest, destPitch, destWidth, destHeight, p);
  if (p.width <= 0 || p.height <= 0) return p;
  // The frame columns that the picture shows, expanded once a row when the picture is not one to one.
  int lineFirst = std::max(0, sourceX), lineEnd = std::min(frameWidth, sourceX + sourceWidth);
  size_t outPitch = (size_t)destPitch / 4;
  int vectorEnd = firstInside_ + 8 * blocks_;
  for (int y = 0; y < p.height;) {
    int row = (int)((int64_t)y * sourceHeight / p.height);
    // The picture rows that show this frame row: up to the first that shows the next.
    int end = (int)std::min<int64_t>(p.height, ((int64_t)(row + 1) * p.height + sourceHeight - 1) / sourceHeight);
    int rows = std::max(1, end - y);
    row += sourceY;
    uint32_t* out = dest + (size_t)(p.y + y) * outPitch + p.x;
    y += rows;
    if (row < 0 || row >= frameHeight) {
      BlackRows(out, outPitch, rows, p.width);
      continue;
    }
    const BYTE* in = pixels + (size_t)row * (size_t)pitch;
    if (identity_) {
      Expand(in + sourceX, p.width, colours, out);
      CopyRows(out, outPitch, rows, p.width);
      continue;
    }
    Expand(in + lineFirst, lineEnd - lineFirst, colours, line_.data() + lineFirst);
    const uint32_t* line = line_.data();
    scaleBlocks_(line, blockStart_.data(), blockIndex_.data(), blocks_, out + firstInside_, outPitch, rows);
    const int32_t* columns = columns_.data();
    for (int r = 0; r < rows; r++) {
      uint32_t* o = out + (size_t)r * outPitch;
      Black(o, firstInside_);
      for (int x = vectorEnd; x < endInside_; x++) o[x] = line[columns[x]];
      Black(o + endInside_, p.width - endInside_);
    }
  }
  return p;
}

}  // namespace host
