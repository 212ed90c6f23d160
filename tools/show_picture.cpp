// A show's picture from a file's bytes: decoded as a viewer shows it, and a GIF's own pixels and
// palette beside it when the player can show them as they are.
#include "tools/show_picture.h"

namespace showtool {
namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

bool ReadShowPicture(const Bytes& bytes, int frame, MakerPicture& out, PreparedGif& gif, std::string& error) {
  out.gif = nullptr;
  out.frame = frame;
  const PictureFormat format = SniffFormat(bytes);
  out.kind = FormatName(format);
  const int maxWidth = showwriter::kMaxPictureWidth, maxHeight = showwriter::kMaxPictureHeight;
  if (format == PictureFormat::Gif) {
    const GifLayout layout = ReadGifLayout(bytes);
    if (layout.largestImage > kMaxDecodedPixels) {
      error = "holds an image of " + SizeText(layout.largestWidth, layout.largestHeight) + " pixels, more than the " +
              std::to_string(kMaxDecodedPixels / 1000000) + " million this tool decodes";
      return false;
    }
    // A picture of no size is refused before any library decodes it: the screen, or the first
    // image when the screen has none, is what would be composed.
    const bool screenHasSize = layout.screenWidth >= 1 && layout.screenHeight >= 1;
    const int canvasWidth = screenHasSize ? layout.screenWidth : layout.width;
    const int canvasHeight = screenHasSize ? layout.screenHeight : layout.height;
    if (layout.imageCount >= 1 && (canvasWidth < 1 || canvasHeight < 1)) {
      error = "declares a picture of " + SizeText(canvasWidth, canvasHeight) + " pixels";
      return false;
    }
    // A GIF that the player can show at its size keeps its own pixels and palette where it can.
    const bool fits = layout.imageCount >= 1 && layout.screenWidth <= maxWidth && layout.screenHeight <= maxHeight &&
                      layout.width <= maxWidth && layout.height <= maxHeight;
    if (frame == 0 && fits) {
      if (!PrepareGif(bytes, gif, error)) return false;
      out.gif = &gif;
    }
  }
  return DecodePicture(bytes, frame, maxWidth, maxHeight, out.picture, error);
}

}  // namespace showtool
