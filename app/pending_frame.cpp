// Placeholder frame until the scene's own RenderFrame exists: clears the back buffer and presents it.
// Remove this file when the scene's frame is added (two definitions of RenderFrame would clash).
#include "display/display.h"
#include "scene/scene.h"

void RenderFrame() {
  FillSurface(lpDDSBack, g_backgroundIndex);
  PresentFrame();
}
