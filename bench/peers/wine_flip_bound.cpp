// The bound for the Windows show's CPU (bench/wine_show_cpu.sh): the least a full-screen DirectDraw
// program must do to show a new 640 x 480 x 8 frame every refresh. It takes the mode with a flip chain
// and a palette, and then in each frame fills the back buffer black, fills an 8 x 8 red square that
// moves one pixel to the left along the top (the bench's frame counter reads it like the banner's
// letter), flips and sleeps to the due time, as the player is paced. A key or a click ends it.
// Built with QB_COPY_CHANGED (wine-rect-bound.exe) it has no flip chain: the back buffer is an
// offscreen surface and only the rectangle the square left and entered is copied onto the primary
// after the wait for the retrace, to show what presenting less than the whole screen would cost.
#include <windows.h>
#include <ddraw.h>

static bool g_done;

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_DESTROY) {
    g_done = true;
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

static void Fill(LPDIRECTDRAWSURFACE surface, RECT* rect, DWORD index) {
  DDBLTFX fx;
  ZeroMemory(&fx, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = index;
  surface->Blt(rect, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "FlipBound";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "FlipBound", "FlipBound", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                NULL, NULL, instance, NULL);
  LPDIRECTDRAW dd;
  if (!window || DirectDrawCreate(NULL, &dd, NULL) != DD_OK) return 1;
  if (dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) return 1;
  if (dd->SetDisplayMode(640, 480, 8) != DD_OK) return 1;
  DDSURFACEDESC desc;
  ZeroMemory(&desc, sizeof desc);
  desc.dwSize = sizeof desc;
  LPDIRECTDRAWSURFACE front, back;
#ifdef QB_COPY_CHANGED
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (dd->CreateSurface(&desc, &front, NULL) != DD_OK) return 1;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 640;
  desc.dwHeight = 480;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  if (dd->CreateSurface(&desc, &back, NULL) != DD_OK) return 1;
#else
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  if (dd->CreateSurface(&desc, &front, NULL) != DD_OK) return 1;
  DDSCAPS caps;
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  if (front->GetAttachedSurface(&caps, &back) != DD_OK) return 1;
#endif
  PALETTEENTRY entries[256];
  ZeroMemory(entries, sizeof entries);
  entries[1].peRed = 255;
  LPDIRECTDRAWPALETTE palette;
  if (dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, NULL) != DD_OK) return 1;
  front->SetPalette(palette);

  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  LONGLONG period = frequency.QuadPart / 60;
  QueryPerformanceCounter(&now);
  LONGLONG due = now.QuadPart + period;
  timeBeginPeriod(1);
  LONG x = 640;
  while (!g_done) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Fill(back, NULL, 0);
    RECT square = {x < 0 ? 0 : x, 0, x + 8 > 640 ? 640 : x + 8, 8};
    if (square.left < square.right) Fill(back, &square, 1);
    if (--x <= -8) x = 640;
#ifdef QB_COPY_CHANGED
    // The square's last place and its new one (one column apart), or one column when it is off screen.
    RECT changed = {x + 1 < 0 ? 0 : x + 1, 0, x + 10 > 640 ? 640 : x + 10, 8};
    if (changed.left >= changed.right) changed = RECT{0, 0, 1, 8};
    dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, NULL);
    front->Blt(&changed, back, &changed, DDBLT_WAIT, NULL);
#else
    front->Flip(NULL, DDFLIP_WAIT);
#endif
    QueryPerformanceCounter(&now);
    if (now.QuadPart >= due + period) due = now.QuadPart;
    while (now.QuadPart < due) {
      Sleep((DWORD)(((due - now.QuadPart) * 1000 + frequency.QuadPart - 1) / frequency.QuadPart));
      QueryPerformanceCounter(&now);
    }
    due += period;
  }
  timeEndPeriod(1);
  palette->Release();
#ifdef QB_COPY_CHANGED
  back->Release();
#endif
  front->Release();
  dd->Release();
  DestroyWindow(window);
  return 0;
}
