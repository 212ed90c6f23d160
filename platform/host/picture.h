// Host screen internals: an 8-bit frame shown through its palette in a 32-bit picture of any size.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/win32.h"

namespace host {

struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a width x height frame lands in a destination of destWidth x destHeight: as large as it fits
// with its aspect kept, centred; the bars beside or above and below it stay black.
Placement Letterbox(int width, int height, int destWidth, int destHeight);

// A point of the destination as a pixel of the frame it shows, held inside the frame.
void DestinationToFrame(const Placement& placement, int frameWidth, int frameHeight, int* x, int* y);

// Draws frames into 32-bit destinations, scaled by picking the nearest pixel. It keeps the tables of the
// last geometry, and the bars of the last destination, so that a frame costs one write of each of the
// picture's pixels and nothing else: each frame row is expanded once through the palette, scaled
// eight pixels at a time by one shuffle where the processor has it, and stored into every destination
// row that shows it.
class PictureScaler {
 public:
  // shuffles: the processor's eight-pixel shuffle where it has one; false: the plain loop everywhere.
  explicit PictureScaler(bool shuffles = true);

  // Draws the source rectangle (sourceX, sourceY, sourceWidth x sourceHeight) of the frame (frameWidth x
  // frameHeight indices, pitch bytes a row) through colours (the palette in the destination's format)
  // into the destination (destPitch bytes a row), letterboxed; pixels of the rectangle outside the frame
  // and the bars are black (0). The bars are written only when the destination or the picture's place
  // differs from the last Draw's, or after RepaintBars. Gives where the picture went.
  Placement Draw(const BYTE* pixels, LONG pitch, int frameWidth, int frameHeight, int sourceX, int sourceY,
                 int sourceWidth, int sourceHeight, const uint32_t colours[256], uint32_t* dest, int destPitch,
                 int destWidth, int destHeight);
  // The next Draw writes the bars again: the destination's memory is new or was written by others.
  void RepaintBars() { barsDest_ = nullptr; }

 private:
  void Prepare(int frameWidth, int sourceX, int sourceWidth, const Placement& placement);
  void DrawBars(uint32_t* dest, int destPitch, int destWidth, int destHeight, const Placement& p);

  // The geometry the tables are for.
  int frameWidth_ = -1, sourceX_ = 0, sourceWidth_ = 0;
  Placement placement_;
  std::vector<int32_t> columns_;         // per picture column: its frame column, -1 outside the frame
  bool identity_ = false;                // columns are the frame's own, one to one, all inside it
  int firstInside_ = 0, endInside_ = 0;  // the picture columns whose frame columns exist
  // From firstInside_, blocks_ runs of eight picture columns that each show at most eight frame
  // columns in a row: blockStart_ the first of them, blockIndex_ (eight a block) each column's offset
  // from it. The columns after them, to endInside_, are drawn a pixel at a time.
  int blocks_ = 0;
  void (*scaleBlocks_)(const uint32_t* line, const int32_t* starts, const uint32_t* indices, int blocks, uint32_t* out,
                       size_t pitch, int rows);
  std::vector<int32_t> blockStart_;
  std::vector<uint32_t> blockIndex_;
  std::vector<uint32_t> line_;  // one frame row through the palette, with room for a block's read past its end

  // The destination whose bars are drawn.
  const uint32_t* barsDest_ = nullptr;
  int barsPitch_ = 0, barsWidth_ = 0, barsHeight_ = 0;
  Placement barsPlacement_;
};

}  // namespace host
