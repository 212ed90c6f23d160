// The display device in its two variants and the small operations on its surfaces.
#include "display/display.h"

LPDIRECTDRAW lpDD;
LPDIRECTDRAWSURFACE lpDDSPrimary;
LPDIRECTDRAWSURFACE lpDDSBack;
LPDIRECTDRAWPALETTE lpDDPal;
LPDIRECTDRAWCLIPPER lpDDClipper;
DWORD g_displayMode;
HRESULT g_lastResult;
RECT g_windowRect = {0, 0, 640, 480};

// The pace of the presents: counter ticks a second, ticks of one refresh period (0: no display,
// no pacing), the counter at which the next present is due (0: not yet known), and whether the
// timer resolution was raised.
static LONGLONG g_ticksPerSecond;
static LONGLONG g_refreshTicks;
static LONGLONG g_nextPresent;
static BOOL g_timerRaised;

// The windowed variant's window and the size of its back buffer, which PresentFrame copies into it.
static HWND g_displayWindow;
static WORD g_backWidth;
static WORD g_backHeight;

// The windowed variant shares a desktop of any depth, while everything the system draws is one byte a
// palette index: its surfaces ask for 8-bit palette colour of their own, in system memory, where any
// format can be had; the display's palette gives their device contexts the show's colours.
static void AskForPaletteColour(DDSURFACEDESC* desc) {
  desc->dwFlags |= DDSD_PIXELFORMAT;
  desc->ddpfPixelFormat.dwSize = sizeof desc->ddpfPixelFormat;
  desc->ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  desc->ddpfPixelFormat.dwRGBBitCount = 8;
  desc->ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
}

// The refresh rate the screen reports now; 0 and 1 stand for the hardware's default, which the
// platform does not tell: 60 Hz is taken then.
static void MeasureRefresh(HDC screen) {
  int rate = GetDeviceCaps(screen, VREFRESH);
  if (rate <= 1) rate = 60;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ticksPerSecond = frequency.QuadPart;
  g_refreshTicks = g_ticksPerSecond / rate;
  g_nextPresent = 0;
}

int InitDisplay(HWND window, WORD width, WORD height, WORD bitsPerPixel, DWORD flags) {
  g_lastResult =
      DirectDrawCreate((flags & kDisplayEmulationOnly) ? (GUID*)DDCREATE_EMULATIONONLY : (GUID*)NULL, &lpDD, NULL);
  if (g_lastResult != DD_OK) return 3;

  bool fullScreen = (flags & kDisplayFullScreen) != 0;
  g_lastResult = lpDD->SetCooperativeLevel(window, fullScreen ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL);
  if (g_lastResult != DD_OK) return 3;

  if (fullScreen) {
    g_lastResult = lpDD->SetDisplayMode(width, height, bitsPerPixel);
    if (g_lastResult != DD_OK) return 3;
  }

  DDSURFACEDESC desc;
  memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  if (fullScreen) {
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    g_lastResult = lpDD->CreateSurface(&desc, &lpDDSPrimary, NULL);
    if (g_lastResult != DD_OK) return 3;
    DDSCAPS caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    g_lastResult = lpDDSPrimary->GetAttachedSurface(&caps, &lpDDSBack);
    if (g_lastResult != DD_OK) return 3;
  } else {
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    g_lastResult = lpDD->CreateSurface(&desc, &lpDDSPrimary, NULL);
    if (g_lastResult != DD_OK) return 3;
    // The primary is the whole desktop: its clipper keeps what is drawn on it (the first clear)
    // inside the window's visible part, never over the other windows.
    g_lastResult = lpDD->CreateClipper(0, &lpDDClipper, NULL);
    if (g_lastResult != DD_OK) return 3;
    g_lastResult = lpDDClipper->SetHWnd(0, window);
    if (g_lastResult != DD_OK) return 3;
    g_lastResult = lpDDSPrimary->SetClipper(lpDDClipper);
    if (g_lastResult != DD_OK) return 3;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    AskForPaletteColour(&desc);
    g_lastResult = lpDD->CreateSurface(&desc, &lpDDSBack, NULL);
    if (g_lastResult != DD_OK) return 3;
    g_displayWindow = window;
    g_backWidth = width;
    g_backHeight = height;
  }

  g_displayMode = flags;

  PALETTEENTRY entries[256];
  memset(entries, 0, sizeof entries);
  HDC screen = GetDC(NULL);
  GetSystemPaletteEntries(screen, 0, 10, entries);
  GetSystemPaletteEntries(screen, 246, 10, entries + 246);
  MeasureRefresh(screen);
  ReleaseDC(NULL, screen);

  g_lastResult = lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &lpDDPal, NULL);
  if (g_lastResult != DD_OK) return 3;

  // A failing SetPalette goes unnoticed, as it always has (a desktop not in palette colour has no
  // palette to take).
  lpDDSPrimary->SetPalette(lpDDPal);
  if (!fullScreen) lpDDSBack->SetPalette(lpDDPal);
  return 0;
}

int ReleaseDisplay() {
  if (lpDDSPrimary) {
    lpDDSPrimary->Release();
    lpDDSPrimary = NULL;
  }
  if (!(g_displayMode & kDisplayFullScreen) && lpDDSBack) {
    lpDDSBack->Release();
    lpDDSBack = NULL;
  }
  if (lpDDClipper) {
    lpDDClipper->Release();
    lpDDClipper = NULL;
  }
  if (lpDDPal) {
    lpDDPal->Release();
    lpDDPal = NULL;
  }
  if (lpDD) {
    lpDD->Release();
    lpDD = NULL;
  }
  if (g_timerRaised) timeEndPeriod(1);
  g_timerRaised = FALSE;
  g_refreshTicks = 0;
  return 0;
}

int CreateOffscreenSurface(WORD width, WORD height, DWORD flags, LPDIRECTDRAWSURFACE* surface) {
  DDSURFACEDESC desc;
  memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  if (flags & kSurfaceSystemMemory) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  bool windowed = !(g_displayMode & kDisplayFullScreen);
  if (windowed) AskForPaletteColour(&desc);

  g_lastResult = lpDD->CreateSurface(&desc, surface, NULL);
  if ((g_lastResult == E_OUTOFMEMORY || g_lastResult == DDERR_OUTOFVIDEOMEMORY) &&
      !(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)) {
    desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    g_lastResult = lpDD->CreateSurface(&desc, surface, NULL);
  }
  if (g_lastResult != DD_OK) return 3;
  if (windowed) (*surface)->SetPalette(lpDDPal);
  return 0;
}

int ReleaseSurface(LPDIRECTDRAWSURFACE* surface) {
  if (!*surface) return 0;
  g_lastResult = (HRESULT)(*surface)->Release();
  if (g_lastResult > 0) return 3;
  *surface = NULL;
  return 0;
}

// Judges the result of one fill or blit: 0 done, 3 failed, -1 call again (busy blitter).
static int JudgeDrawResult() {
  if (g_lastResult == DD_OK) return 0;
  if (g_lastResult == DDERR_SURFACELOST) {
    int restored = RestoreSurfaces();
    if (restored != 0) return restored;
  }
  if (g_lastResult == DDERR_WASSTILLDRAWING) return -1;
  return 3;
}

// An empty surface variable (a scene surface that could not be made) is answered with 3,
// and nothing is called through it.
int FillSurface(LPDIRECTDRAWSURFACE surface, DWORD index) {
  if (!surface) return 3;
  DDBLTFX fx;
  memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = index;
  for (;;) {
    g_lastResult = surface->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    int result = JudgeDrawResult();
    if (result >= 0) return result;
  }
}

int BlitToBack(LONG x, LONG y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags) {
  if (!lpDDSBack || !source) return 3;
  for (;;) {
    g_lastResult = lpDDSBack->BltFast((DWORD)x, (DWORD)y, source, sourceRect, flags);
    int result = JudgeDrawResult();
    if (result >= 0) return result;
  }
}

int RestoreSurfaces() { return 0; }

int SetSourceColorKey(LPDIRECTDRAWSURFACE surface, DWORD index) {
  if (!surface) return 3;
  DDCOLORKEY key;
  key.dwColorSpaceLowValue = index;
  key.dwColorSpaceHighValue = 0;
  g_lastResult = surface->SetColorKey(DDCKEY_SRCBLT, &key);
  return g_lastResult == DD_OK ? 0 : 3;
}

int SetPaletteEntries(LPPALETTEENTRY entries) {
  g_lastResult = lpDDPal->SetEntries(0, 0, 256, entries);
  return g_lastResult == DD_OK ? 0 : 3;
}

// Presents are due one refresh period apart, and none comes sooner. A flip that waits for the
// retrace comes back when its period is used up, and nothing is waited here; where the present
// comes back at once (a flip that does not wait, the windowed copy), the player sleeps until the due
// time, in one sleep rounded up to the millisecond: yielding in a loop over the last millisecond costs
// a processor for nothing, where a yield is a system call (under Wine). Being due one period after the
// last due time, not after the last present, keeps the rate on average when a sleep overshoots; a
// present more than a period late starts the count anew.
static void WaitForRefresh() {
  // A period shorter than a sleep can keep (under 2 ms, as the headless screen's) is not waited for.
  if (g_refreshTicks < 2 * g_ticksPerSecond / 1000) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (g_nextPresent == 0 || now.QuadPart >= g_nextPresent + g_refreshTicks) {
    g_nextPresent = now.QuadPart + g_refreshTicks;
    return;
  }
  while (now.QuadPart < g_nextPresent) {
    // Sleep keeps to the system timer's tick, 15.6 ms unless a program asks for finer: asked for
    // once the player sleeps at all, given back by ReleaseDisplay. A sleep that ends early (the
    // tick came sooner) is followed by another.
    if (!g_timerRaised) g_timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
    Sleep((DWORD)(((g_nextPresent - now.QuadPart) * 1000 + g_ticksPerSecond - 1) / g_ticksPerSecond));
    QueryPerformanceCounter(&now);
  }
  g_nextPresent += g_refreshTicks;
}

// The windowed present: the back buffer's device context copied into the window's client area by the
// GDI, which turns the palette indices into the desktop's colours and leaves out what other windows cover.
static HRESULT CopyIntoWindow() {
  HDC from;
  HRESULT result = lpDDSBack->GetDC(&from);
  if (result != DD_OK) return result;
  HDC to = GetDC(g_displayWindow);
  BOOL copied = to && BitBlt(to, 0, 0, g_backWidth, g_backHeight, from, 0, 0, SRCCOPY);
  if (to) ReleaseDC(g_displayWindow, to);
  lpDDSBack->ReleaseDC(from);
  return copied ? DD_OK : DDERR_GENERIC;
}

int PresentFrame() {
  if (g_displayMode & kDisplayFullScreen)
    g_lastResult = lpDDSPrimary->Flip(NULL, DDFLIP_WAIT);
  else
    g_lastResult = CopyIntoWindow();
  WaitForRefresh();
  return g_lastResult == DD_OK ? 0 : 3;
}
