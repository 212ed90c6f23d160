// Host screen backend on a web page: frames into the page's canvas, paced by the browser's animation
// frames; boxes above it; the page's input. The waits give the browser its turn (Asyncify), so the
// system's blocking loop runs as it is. The JavaScript half is screen_web.js.
#include <emscripten.h>

#include <vector>

#include "platform/host/screen.h"

extern "C" {
void qb_web_open_window();
void qb_web_close_window();
void qb_web_set_mode(int width, int height);
void qb_web_present(const uint32_t* rgba, int width, int height);
void qb_web_cursor(int visible);
int qb_web_next_event(int box, int* fields);
void qb_web_open_box(const char* caption, const char* text, int width, int height, int centred);
void qb_web_show_box(const uint32_t* rgba);
void qb_web_close_box();
}

namespace host {
namespace {

EM_ASYNC_JS(void, WaitForAnimationFrame, (), { await QB.waitFrame(); });
EM_ASYNC_JS(void, WaitForInput, (int milliseconds), { await QB.wait(milliseconds); });
EM_ASYNC_JS(int, MeasureAnimationRate, (), { return await QB.animationRate(); });

// The page's canvas is the whole screen: the desktop is the mode's size.
constexpr int kDesktopWidth = 640, kDesktopHeight = 480;

// Fields of one event as qb_web_next_event gives them.
enum { kKind, kX, kY, kKey, kAlt, kShift, kRepeat, kButton, kFieldCount };

class WebScreen final : public Screen {
 public:
  void DesktopSize(int* width, int* height) override {
    *width = kDesktopWidth;
    *height = kDesktopHeight;
  }

  // The windowed variant and full screen look the same here: the page shows the screen's pixels.
  void OpenWindow(const char*, int, int, int, int, bool, bool) override { qb_web_open_window(); }
  void CloseWindow() override { qb_web_close_window(); }
  bool SetMode(int width, int height) override {
    qb_web_set_mode(width, height);
    return true;
  }
  void RestoreMode() override {}

  void Present(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette, bool wait) override {
    Colour(pixels, pitch, width, height, palette, &frame_);
    qb_web_present(frame_.data(), width, height);
    if (wait) WaitForAnimationFrame();
  }

  // The browser does not tell the display's rate: it is taken from the animation frames, once, when first
  // asked (the mode's set-up); 0 when none came.
  int RefreshRate() override {
    if (refreshRate_ < 0) refreshRate_ = MeasureAnimationRate();
    return refreshRate_;
  }
  void SetCursorVisible(bool visible) override { qb_web_cursor(visible ? 1 : 0); }

  void Pump(const InputSink& sink) override {
    InputEvent e{InputEvent::Motion};
    while (Next(false, &e)) sink(e);
  }
  void Wait(int milliseconds) override { WaitForInput(milliseconds); }

  bool OpenBox(const char* caption, const char* text, int width, int height, bool centred, bool) override {
    boxWidth_ = width;
    boxHeight_ = height;
    qb_web_open_box(caption, text, width, height, centred ? 1 : 0);
    return true;
  }
  void ShowBox(const BYTE* pixels, const PALETTEENTRY* palette) override {
    Colour(pixels, boxWidth_, boxWidth_, boxHeight_, palette, &box_);
    qb_web_show_box(box_.data());
  }
  // One piece of the box's input a call, waiting for it when none has come.
  bool PumpBox(const InputSink& sink) override {
    InputEvent e{InputEvent::Motion};
    if (!Next(true, &e)) {
      WaitForInput(100);
      if (!Next(true, &e)) return true;
    }
    sink(e);
    return true;
  }
  void CloseBox() override { qb_web_close_box(); }

 private:
  // 8-bit indices to the canvas's RGBA bytes: the palette is applied when the frame is shown, as the
  // display's colour table does. The buffer is reused, so a frame allocates nothing.
  static void Colour(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette,
                     std::vector<uint32_t>* out) {
    uint32_t colours[256];
    for (int i = 0; i < 256; i++)
      colours[i] =
          0xFF000000u | (uint32_t)palette[i].peBlue << 16 | (uint32_t)palette[i].peGreen << 8 | palette[i].peRed;
    out->resize((size_t)width * (size_t)height);
    for (int y = 0; y < height; y++) {
      const BYTE* in = pixels + (size_t)y * pitch;
      uint32_t* row = out->data() + (size_t)y * width;
      for (int x = 0; x < width; x++) row[x] = colours[in[x]];
    }
  }

  static bool Next(bool box, InputEvent* e) {
    int f[kFieldCount];
    if (!qb_web_next_event(box ? 1 : 0, f)) return false;
    *e = InputEvent{(InputEvent::Kind)f[kKind]};
    e->x = f[kX];
    e->y = f[kY];
    e->key = (WPARAM)f[kKey];
    e->alt = f[kAlt] != 0;
    e->shift = f[kShift] != 0;
    e->repeat = f[kRepeat] != 0;
    e->button = f[kButton];
    return true;
  }

  std::vector<uint32_t> frame_;
  std::vector<uint32_t> box_;
  int boxWidth_ = 0, boxHeight_ = 0;
  int refreshRate_ = -1;  // not measured yet
};

}  // namespace

Screen* NewWebScreen() { return new WebScreen; }

}  // namespace host
