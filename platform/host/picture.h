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

// Draws frames into 32-bit destinations, scaled by picking the nearest pixel. It keeps the column
// table of the last geometry, so that a frame costs one write of each destination pixel and nothing else.
class PictureScaler {
 public:
  // Draws the source rectangle (sourceX, sourceY, sourceWidth x sourceHeight) of the frame (frameWidth x
  // frameHeight indices, pitch bytes a row) through colours (the palette in the destination's format)
  // into the destination (destPitch bytes a row), letterboxed; pixels of the rectangle outside the frame
  // and the bars are black (0). Gives where the picture went.
  Placement Draw(const BYTE* pixels, LONG pitch, int frameWidth, int frameHeight, int sourceX, int sourceY,
                 int sourceWidth, int sourceHeight, const uint32_t colours[256], uint32_t* dest, int destPitch,
                 int destWidth, int destHeight);

 private:
  void Prepare(int frameWidth, int sourceX, int sourceWidth, const Placement& placement);

  // The geometry the tables are for.
  int frameWidth_ = -1, sourceX_ = 0, sourceWidth_ = 0;
  Placement placement_;
  std::vector<int32_t> columns_;         // per picture column: its frame column, -1 outside the frame
  bool identity_ = false;                // columns are the frame's own, one to one, all inside it
  int firstInside_ = 0, endInside_ = 0;  // the picture columns whose frame columns exist
  std::vector<uint32_t> line_;           // one frame row through the palette
};

}  // namespace host
