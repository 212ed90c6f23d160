// Show pictures found again on screenshots.
#include "tests/support/show_picture.h"

namespace testsupport {

// Makes pictures that can be recognised on a screenshot, and looks for them by exact colour. The
// palette gives each index a colour of its own, ShowPicture lays repeatable noise with a marker in
// the top-left corner, and FindSprites compares a whole picture only where that marker colour
// shows. The search relies on being given the key index the picture was made with.
std::vector<uint8_t> DistinctPalette() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; i++) {
    // Red alone already makes the entries distinct. Index 2, for example, becomes (2, 85, 253).
    palette[3 * i] = (uint8_t)i;
    palette[3 * i + 1] = (uint8_t)(i * 37 + 11);
    palette[3 * i + 2] = (uint8_t)(255 - i);
  }
  return palette;
}

uint32_t Colour(const std::vector<uint8_t>& palette, int index) {
  return (uint32_t)palette[3 * index] << 16 | (uint32_t)palette[3 * index + 1] << 8 | palette[3 * index + 2];
}

Picture ShowPicture(int width, int height, std::vector<uint8_t> palette, int keyIndex, int markerIndex) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = std::move(palette);
  picture.pixels.resize((size_t)width * height);
  // The fixed seed gives the same noise on every run, so a failing comparison can be repeated.
  uint32_t state = 12345;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      state = state * 1103515245u + 12345u;
      int index = 16 + (int)((state >> 16) % 64);
      // Keeps key and marker out of the noise: with key 20, a drawn 20 becomes 80, just outside
      // the range 16..79. Neither index may be 80 itself.
      if (index == keyIndex || index == markerIndex) index = 80;
      if (x == width / 3) index = keyIndex;
      picture.pixels[(size_t)y * width + x] = (uint8_t)index;
    }
  // Set last, because a picture less than 3 wide has its stripe in column 0, which would overwrite
  // the marker.
  picture.pixels[0] = (uint8_t)markerIndex;
  return picture;
}

std::vector<SpriteAt> FindSprites(const Screenshot& shot, const Picture& picture, int keyIndex,
                                  std::optional<uint32_t> behind) {
  std::vector<SpriteAt> found;
  uint32_t marker = Colour(picture.palette, picture.pixels[0]);
  // Screenshot colours have 24 bits, so 0xFFFFFFFF matches no pixel.
  uint32_t key = keyIndex >= 0 ? Colour(picture.palette, keyIndex) : 0xFFFFFFFFu;
  for (int sy = 0; sy + picture.height <= shot.height; sy++)
    for (int sx = 0; sx + picture.width <= shot.width; sx++) {
      if (shot.At(sx, sy) != marker) continue;
      bool whole = true;
      for (int y = 0; y < picture.height && whole; y++)
        for (int x = 0; x < picture.width && whole; x++) {
          int index = picture.pixels[(size_t)y * picture.width + x];
          uint32_t seen = shot.At(sx + x, sy + y);
          whole = index != keyIndex ? seen == Colour(picture.palette, index) : behind ? seen == *behind : seen != key;
        }
      if (whole) found.push_back({sx, sy});
    }
  return found;
}

std::pair<int, int> RowsWith(const Screenshot& shot, uint32_t colour) {
  int first = -1, last = -1;
  for (int y = 0; y < shot.height; y++)
    for (int x = 0; x < shot.width; x++)
      if (shot.At(x, y) == colour) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

}  // namespace testsupport
