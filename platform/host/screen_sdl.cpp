// Host screen backend on SDL2: a real window, full screen when the mode is set, paced like the retrace.
#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/display_mode.h"
#include "platform/host/foreign_window.h"
#include "platform/host/libraries.h"
#include "platform/host/picture.h"
#include "platform/host/screen.h"
#include "platform/host/x_server.h"

namespace host {
namespace {

// SIGINT as it comes: the show ends as when its window is closed (as SDL's own handlers would have it),
// while a box ends with the process, as any program does. SIGTERM, the end of a display mode, is
// display_mode.cpp's (installed first, so left alone here). SDL's handlers are left out, because a quit event they post
// is one that a box cannot tell from its window being closed.
volatile sig_atomic_t g_endSignal = 0;
const int kEndSignals[] = {SIGINT};

void NoteEndSignal(int signal) { g_endSignal = signal; }

void CatchEndSignals(bool catching) {
  for (int signal : kEndSignals) {
    struct sigaction now = {};
    sigaction(signal, nullptr, &now);
    // A signal that the program's starter chose to ignore stays ignored.
    bool ours = now.sa_handler == NoteEndSignal;
    if (catching ? now.sa_handler != SIG_DFL : !ours) continue;
    struct sigaction next = {};
    next.sa_handler = catching ? NoteEndSignal : SIG_DFL;
    sigemptyset(&next.sa_mask);
    sigaction(signal, &next, nullptr);
  }
}

WPARAM VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return (WPARAM)('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return (WPARAM)('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return (WPARAM)(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return 0x08;
    case SDLK_TAB:
      return 0x09;
    case SDLK_SPACE:
      return 0x20;
    case SDLK_LEFT:
      return 0x25;
    case SDLK_UP:
      return 0x26;
    case SDLK_RIGHT:
      return 0x27;
    case SDLK_DOWN:
      return 0x28;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return VK_OEM_8;  // every other key still is a key: it gets a code of its own kind
  }
}

class SdlScreen final : public Screen {
 public:
  void DesktopSize(int* width, int* height) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      *width = mode.w;
      *height = mode.h;
    } else {
      *width = 640;
      *height = 480;
    }
  }

  void OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight, bool bordered,
                  bool topmost) override {
    CloseWindow();
    view_ = {clientX, clientY, clientWidth, clientHeight};
    foreign_ = GetSaverTarget().given;
    if (foreign_) {
      AdoptSaverTarget();
      return;
    }
    // Made hidden, and shown once it has its final size (the mode set) or its first frame: a window
    // shown at once would stand at 640 x 480, and then full screen undrawn, before the show's first frame.
    Uint32 flags =
        (bordered ? 0 : SDL_WINDOW_BORDERLESS) | (topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0) | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title, clientX, clientY, clientWidth, clientHeight, flags);
    if (!window_) {
      fprintf(stderr, "host: no window for \"%s\": %s\n", title, SDL_GetError());
      return;
    }
    shown_ = false;
    SetBlackBackground(window_);
    WatchXConnection(window_);
    software_ = !StartRenderer();
    SDL_ShowCursor(cursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
  }

  void CloseWindow() override {
    // With the X server gone the window has gone with it; SDL's own close would wait for ever for the
    // server to confirm it.
    if (XConnectionLost()) {
      texture_ = nullptr;
      renderer_ = nullptr;
      window_ = nullptr;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (shadow_) SDL_FreeSurface(shadow_);
    if (window_) SDL_DestroyWindow(window_);
    // Drawn on the desktop itself, the show's last frame would stay there: the root gets its background back.
    if (window_ && foreign_ && GetSaverTarget().root) ClearRootWindow();
    texture_ = nullptr;
    renderer_ = nullptr;
    shadow_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    software_ = false;
    textureWidth_ = textureHeight_ = 0;
  }

  bool SetMode(int width, int height) override {
    fullScreen_ = true;
    modeWidth_ = width;
    modeHeight_ = height;
    // Without a window (its cause is on stderr already) there is nothing to show the mode in.
    if (!window_) return false;
    // The framework's window keeps its size: the mode's pixels are only fitted into it.
    if (!foreign_) {
      // Sized to the monitor first: without a window manager the full-screen request alone leaves the
      // window as it was while SDL draws as if it covered the monitor.
      int w = 0, h = 0;
      DesktopSize(&w, &h);
      SDL_SetWindowPosition(window_, 0, 0);
      SDL_SetWindowSize(window_, w, h);
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        fprintf(stderr, "host: the %d x %d mode cannot be set: %s\n", width, height, SDL_GetError());
        return false;
      }
      Show();
    }
    // The mode's pixels fill the monitor as far as the aspect allows, without blurring.
    if (renderer_) SDL_RenderSetLogicalSize(renderer_, width, height);
    return true;
  }

  void RestoreMode() override {
    fullScreen_ = false;
    if (window_ && !foreign_) SDL_SetWindowFullscreen(window_, 0);
    if (renderer_) SDL_RenderSetLogicalSize(renderer_, 0, 0);
  }

  void Present(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette, bool wait) override {
    if (!window_ || XConnectionLost()) return;
    Show();
    if (software_)
      DrawIntoWindow(pixels, pitch, width, height, palette);
    else
      DrawIntoTexture(pixels, pitch, width, height, palette);
    dirty_ = true;
    if (wait) {
      Render();
      Pace();
    } else if (SDL_GetTicks64() - lastRender_ >= 16) {
      Render();
    }
  }

  int RefreshRate() override {
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
  }

  void SetCursorVisible(bool visible) override {
    cursorVisible_ = visible;
    if (!foreign_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);  // the framework's window has its own
  }

  void Pump(const InputSink& sink) override {
    if (g_endSignal) {
      g_endSignal = 0;
      sink(InputEvent{InputEvent::CloseRequest});
    }
    // The X server has gone: the show ends as when its window is closed.
    if (XConnectionLost()) {
      if (!lostTold_) sink(InputEvent{InputEvent::CloseRequest});
      lostTold_ = true;
      return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // A display mode takes no input of its own: the framework watches the user and ends the mode.
      if (foreign_ && e.type != SDL_QUIT) continue;
      InputEvent in{InputEvent::Motion};
      switch (e.type) {
        case SDL_MOUSEMOTION:
          in.kind = InputEvent::Motion;
          Place(e.motion.x, e.motion.y, &in);
          sink(in);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          in.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
          Key(e.key, &in);
          sink(in);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button < 1 || e.button.button > 3) break;
          in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
          in.button = e.button.button;  // SDL numbers them left 1, middle 2, right 3, as here
          Place(e.button.x, e.button.y, &in);
          sink(in);
          break;
        case SDL_QUIT:
          in.kind = InputEvent::CloseRequest;
          sink(in);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            in.kind = InputEvent::CloseRequest;
            sink(in);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            in.kind = InputEvent::FocusGained;
            sink(in);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            in.kind = InputEvent::FocusLost;
            sink(in);
          } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // The bars, drawn once and kept, reach the window again with the whole of it.
            dirty_ = true;
            wholeUpdate_ = true;
            scaler_.RepaintBars();
          }
          break;
        default:
          break;
      }
    }
    // The framework's window went (its errors arrive with the events): the show ends as when it is closed.
    if (foreign_ && ForeignWindowGone() && !foreignGoneTold_) {
      foreignGoneTold_ = true;
      sink(InputEvent{InputEvent::CloseRequest});
    }
    if (dirty_ && SDL_GetTicks64() - lastRender_ >= 16) Render();
  }

  // In slices, so that an end signal (which wakes no wait of SDL's) is heard within 50 ms.
  void Wait(int milliseconds) override {
    Uint64 until = SDL_GetTicks64() + (Uint64)(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
      Uint64 now = SDL_GetTicks64();
      if (g_endSignal || now >= until) return;
      Uint64 left = until - now;
      if (SDL_WaitEventTimeout(NULL, (int)(left < 50 ? left : 50))) return;
    }
  }

  bool OpenBox(const char* caption, const char*, int width, int height, bool centred, bool) override {
    CloseBox();
    int position = centred ? (int)SDL_WINDOWPOS_CENTERED : 0;
    box_ = SDL_CreateWindow(caption, position, position, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!box_) {
      fprintf(stderr, "host: no window for \"%s\": %s\n", caption, SDL_GetError());
      return false;
    }
    boxId_ = SDL_GetWindowID(box_);
    WatchXConnection(box_);
    SDL_GetWindowSurface(box_);
    boxPixels_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    boxShown_ = false;
    return true;
  }

  void ShowBox(const BYTE* pixels, const PALETTEENTRY* palette) override {
    if (!box_ || !boxPixels_) return;
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) colours[i] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue, 255};
    SDL_SetPaletteColors(boxPixels_->format->palette, colours, 0, 256);
    for (int y = 0; y < boxPixels_->h; y++)
      memcpy((BYTE*)boxPixels_->pixels + (size_t)y * boxPixels_->pitch, pixels + (size_t)y * boxPixels_->w,
             (size_t)boxPixels_->w);
    UpdateBox();
    if (!boxShown_) {
      boxShown_ = true;
      SDL_RaiseWindow(box_);
      SDL_SetWindowInputFocus(box_);
    }
  }

  // One piece of the box's input a call; input for other windows is dropped while a box is up.
  bool PumpBox(const InputSink& sink) override {
    if (int signal = g_endSignal) {
      CatchEndSignals(false);
      raise(signal);
    }
    if (XConnectionLost()) return false;
    SDL_Event e;
    // Polled, not waited for: SDL's wait wakes itself through an event sent to the window on a
    // second X connection, which can arrive after the window has gone, and an X error ends the
    // process. A box is up only briefly; 10 ms between looks costs nothing.
    while (SDL_PollEvent(&e)) {
      InputEvent in{InputEvent::Motion};
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.windowID != boxId_) break;
          if (e.window.event == SDL_WINDOWEVENT_SHOWN) SDL_SetWindowInputFocus(box_);
          if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED) UpdateBox();
          if (e.window.event != SDL_WINDOWEVENT_CLOSE) break;
          in.kind = InputEvent::CloseRequest;
          sink(in);
          return true;
        case SDL_KEYDOWN:
          if (e.key.windowID != boxId_) break;
          Key(e.key, &in);
          sink(in);
          return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.windowID != boxId_) break;
          in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
          in.button = e.button.button;
          in.x = e.button.x;
          in.y = e.button.y;
          sink(in);
          return true;
        case SDL_MOUSEMOTION:
          if (e.motion.windowID != boxId_) break;
          in.x = e.motion.x;
          in.y = e.motion.y;
          sink(in);
          return true;
        default:
          break;
      }
    }
    SDL_Delay(10);
    return true;
  }

  void CloseBox() override {
    if (XConnectionLost()) box_ = nullptr;  // gone with the server, as the saver's window
    if (boxPixels_) SDL_FreeSurface(boxPixels_);
    if (box_) SDL_DestroyWindow(box_);
    boxPixels_ = nullptr;
    box_ = nullptr;
    boxId_ = 0;
  }

  ~SdlScreen() override {
    CloseBox();
    CloseWindow();
    CatchEndSignals(false);
    // With the X server gone, SDL's farewell to it would only meet the lost connection again.
    if (XConnectionLost()) return;
    // When nothing else of SDL is in use any more, SDL ends altogether, which also closes its
    // session-bus connection.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }

 private:
  // A display mode draws into the framework's window, whatever its size and visual: through the
  // window's framebuffer, which any X visual takes, never through a GL context of its own. Nothing
  // of the window is changed, and closing leaves it to its owner.
  void AdoptSaverTarget() {
    const SaverTarget& target = GetSaverTarget();
    unsigned long id = target.root ? RootWindowId() : target.id;
    window_ = id ? SDL_CreateWindowFrom((const void*)(uintptr_t)id) : nullptr;
    if (!window_) {
      fprintf(stderr, "host: cannot draw into window 0x%lx: %s\n", id, id ? SDL_GetError() : "no such window");
      return;
    }
    WatchXConnection(window_);
    WatchForeignWindow(id);
    software_ = true;
    vsync_ = false;
  }

  void Show() {
    if (foreign_ || shown_) return;
    shown_ = true;
    SDL_ShowWindow(window_);
  }

  static unsigned long RootWindowId() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
  }

  static void ClearRootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XClearArea(display, DefaultRootWindow(display), 0, 0, 0, 0, True);
    XCloseDisplay(display);
  }

  // The one key map: SDL's key as the virtual key a window procedure or a box hears.
  static void Key(const SDL_KeyboardEvent& key, InputEvent* in) {
    in->kind = key.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
    in->key = VirtualKey(key.keysym.sym);
    // Keys with Alt held, Alt itself and F10 are system keys, as on Windows.
    in->alt = (key.keysym.mod & KMOD_ALT) || in->key == VK_MENU || in->key == VK_F10;
    in->shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    in->repeat = key.repeat != 0;
  }

  void UpdateBox() {
    SDL_Surface* target = box_ ? SDL_GetWindowSurface(box_) : nullptr;
    if (!target || !boxPixels_) return;
    SDL_BlitSurface(boxPixels_, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(box_);
  }

  // In the full-screen mode the cursor stays on the mode's pixels, as on a real 640 x 480 screen; the bars
  // that keep the aspect are not part of it (a step into one would otherwise read as a jump to 65535).
  void Place(int x, int y, InputEvent* in) const {
    if (fullScreen_ && modeWidth_ > 0 && modeHeight_ > 0) {
      // Drawn in software the picture's place is known here; a renderer has given the mode's
      // coordinates already.
      if (software_) DestinationToFrame(placement_, modeWidth_, modeHeight_, &x, &y);
      x = x < 0 ? 0 : x >= modeWidth_ ? modeWidth_ - 1 : x;
      y = y < 0 ? 0 : y >= modeHeight_ ? modeHeight_ - 1 : y;
    }
    in->x = x;
    in->y = y;
  }

  // The renderer that SDL picks, kept only where the machine accelerates it: a software rasteriser
  // costs about a core at 1920 x 1080 where writing the window's own framebuffer costs a few per cent.
  // A server without direct rendering is known to give GL in software only, so GL is not even
  // loaded there; elsewhere the renderer is made and its GL renderer string read. SDL_RENDER_DRIVER,
  // when set, is taken as it is. false: the window's framebuffer is drawn into.
  bool StartRenderer() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool chosen = asked && *asked;
    if (!chosen && !DirectRenderingOffered(window_)) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_ && chosen) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    if (!chosen && SoftwareRasteriser(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      return false;
    }
    SDL_RendererInfo info;
    vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    return true;
  }

  static bool SoftwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return true;
    if (strncmp(info.name, "opengl", 6) != 0) return false;
    // SDL counts any GL as accelerated; the renderer string of its current context says what it is.
    typedef const unsigned char* (*GetString)(unsigned name);
    GetString getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    const char* name = getString ? (const char*)getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return name && (strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "swrast") ||
                    strstr(name, "Software Rasterizer"));
  }

  // The screen's pixels through the palette straight into the window's framebuffer, scaled (full
  // screen: the mode letterboxed into the window) or one to one (windowed: the client area's part of
  // the desktop), each of the picture's pixels written once a frame and the bars once; only the picture
  // is sent after the first frame (Render).
  void DrawIntoWindow(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
      surface_ = surface;
      surfaceWidth_ = surface->w;
      surfaceHeight_ = surface->h;
      wholeUpdate_ = true;
      scaler_.RepaintBars();
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ = nullptr;
      // A framebuffer of another depth than 32 bits is reached through a 32-bit copy.
      if (surface->format->BytesPerPixel != 4)
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    SDL_Surface* target = shadow_ ? shadow_ : surface;
    if (target->format->BytesPerPixel != 4) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; i++)
      colours[i] = SDL_MapRGB(target->format, palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
    SDL_Rect source = fullScreen_ ? SDL_Rect{0, 0, width, height} : view_;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    placement_ = scaler_.Draw(pixels, pitch, width, height, source.x, source.y, source.w, source.h, colours,
                              (uint32_t*)target->pixels, target->pitch, target->w, target->h);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (shadow_) SDL_BlitSurface(shadow_, nullptr, surface, nullptr);
  }

  // Through the palette into a streaming texture of the screen's size; the renderer scales it.
  void DrawIntoTexture(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette) {
    if (!renderer_) return;
    if (width != textureWidth_ || height != textureHeight_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
      textureWidth_ = width;
      textureHeight_ = height;
    }
    void* out = nullptr;
    int outPitch = 0;
    if (!texture_ || SDL_LockTexture(texture_, nullptr, &out, &outPitch) != 0) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; i++)
      colours[i] =
          0xFF000000u | ((uint32_t)palette[i].peRed << 16) | ((uint32_t)palette[i].peGreen << 8) | palette[i].peBlue;
    scaler_.Draw(pixels, pitch, width, height, 0, 0, width, height, colours, (uint32_t*)out, outPitch, width, height);
    SDL_UnlockTexture(texture_);
  }

  void Render() {
    if (software_) {
      if (!surface_) return;
      SDL_Rect picture = {placement_.x, placement_.y, placement_.width, placement_.height};
      if (wholeUpdate_ || picture.w <= 0)
        SDL_UpdateWindowSurface(window_);
      else
        SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
      wholeUpdate_ = false;
    } else {
      if (!renderer_ || !texture_) return;
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      if (fullScreen_) {
        SDL_RenderCopy(renderer_, texture_, NULL, NULL);
      } else {
        // The window shows the part of the desktop that its client area covers.
        SDL_Rect dest = {0, 0, view_.w, view_.h};
        SDL_RenderCopy(renderer_, texture_, &view_, &dest);
      }
      SDL_RenderPresent(renderer_);
    }
    lastRender_ = SDL_GetTicks64();
    dirty_ = false;
  }

  // A flip waits for the retrace. With vsync the present has waited already (unless the renderer only
  // claims it); otherwise the flip comes back when it is due, one refresh period (60 Hz where the rate
  // is unknown) after the last due time, asleep until then. The system's own wait for the retrace
  // counts the same way, and then finds the period used up and has nothing left to do.
  void Pace() {
    int rate = RefreshRate();
    int64_t period = 1000000000 / (rate > 0 ? rate : 60);
    SleepUntilNanoseconds(FlipReturn(&pace_, ClockNanoseconds(), period, vsync_));
  }

  SDL_Window* window_ = nullptr;
  bool foreign_ = false;  // window_ is the framework's (a display mode)
  bool shown_ = false;    // window_ (our own) has been shown
  bool foreignGoneTold_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  SDL_Rect view_ = {0, 0, 0, 0};
  bool fullScreen_ = false;
  int modeWidth_ = 0, modeHeight_ = 0;
  bool vsync_ = false;
  bool cursorVisible_ = true;
  bool dirty_ = false;
  Uint64 lastRender_ = 0;
  FlipPace pace_;
  bool software_ = false;  // drawn into the window's own framebuffer, without a renderer
  PictureScaler scaler_;
  Placement placement_;             // where the screen's picture lies in the window (software)
  SDL_Surface* surface_ = nullptr;  // the window's framebuffer as last drawn into
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  SDL_Surface* shadow_ = nullptr;  // a 32-bit copy for framebuffers of other depths
  bool wholeUpdate_ = true;        // the whole window is sent at the next render, not only the picture

  SDL_Window* box_ = nullptr;
  Uint32 boxId_ = 0;
  SDL_Surface* boxPixels_ = nullptr;  // the box as last shown, in its own colours
  bool boxShown_ = false;
  bool lostTold_ = false;
};

// SDL's drivers that open windows nobody sees; with only these there is no screen.
bool ShowsNothing(const char* driver) {
  return !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, "evdev") == 0;
}

// Starts SDL's video on the driver asked for (SDL_VIDEODRIVER), else on the first of its drivers in its
// own order that starts and shows something. On failure *why says what each driver answered.
bool StartVideo(std::string* why) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *why = SDL_GetError();
      return false;
    }
    if (!ShowsNothing(SDL_GetCurrentVideoDriver())) return true;
    *why = std::string("the ") + asked + " driver shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  bool started = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers() && !started; i++) {
    const char* driver = SDL_GetVideoDriver(i);
    if (ShowsNothing(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!started) *why += std::string(why->empty() ? "" : "; ") + SDL_GetError();
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return started;
}

// Whether libdbus finds a session bus: one named in the environment, or the user's own at
// $XDG_RUNTIME_DIR/bus. Without one it would launch one for SDL's start (dbus-launch --autolaunch),
// and that bus and its daemon would outlive the player.
bool SessionBusKnown() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  struct stat info;
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// StartVideo; without a session bus SDL goes without one: its start is given an address that reaches
// nothing, and the environment is put back for the programs the player starts (the About box's browser).
bool StartVideoWithoutLaunchingABus(std::string* why) {
  if (SessionBusKnown()) return StartVideo(why);
  const char* before = getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string kept = before ? before : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  bool started = StartVideo(why);
  if (before)
    setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  return started;
}

Screen* NoScreen(const std::string& why) {
  const char* display = getenv("DISPLAY");
  fprintf(stderr, "host: no screen (DISPLAY %s%s): %s\n", display ? "is " : "not set", display ? display : "",
          why.c_str());
  return nullptr;
}

}  // namespace

Screen* NewSdlScreen() {
  std::string why;
  if (!LoadSdl(&why)) return NoScreen(why);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // Another window taking the focus must not stop the show or minimise it.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Windows drawn in software (boxes, the show without a renderer) get the window system's own
  // framebuffer: an accelerated one would load GL, and have SDL make the X window anew under a new id
  // after it has been shown (and found by its name).
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  if (!StartVideoWithoutLaunchingABus(&why)) return NoScreen(why);
  CatchEndSignals(true);
  // The flips' sleeps end within microseconds of their deadline rather than the 50 the kernel may
  // add by default: a late wake-up would be lost from every frame's period.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return new SdlScreen;
}

}  // namespace host
