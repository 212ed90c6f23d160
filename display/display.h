// The DirectDraw device, its primary surface, back buffer and palette, and the surface operations.
#pragma once

#include "platform/win32.h"

// InitDisplay's flags: the exclusive full-screen variant with a flip chain (else windowed, presented
// by a copy into the window's client area), and the device without hardware help.
const DWORD kDisplayFullScreen = 1;
const DWORD kDisplayEmulationOnly = 2;
// CreateOffscreenSurface's flag: ask for system memory from the start.
const DWORD kSurfaceSystemMemory = 2;

// The device and its surfaces, set by InitDisplay and emptied by ReleaseDisplay. lpDDSBack is the
// flip chain's back buffer (full screen) or an offscreen surface of 8-bit palette colour of the
// mode's size (windowed). lpDDClipper (windowed only) keeps drawing on the desktop's primary inside
// the window.
extern LPDIRECTDRAW lpDD;
extern LPDIRECTDRAWSURFACE lpDDSPrimary;
extern LPDIRECTDRAWSURFACE lpDDSBack;
extern LPDIRECTDRAWPALETTE lpDDPal;
extern LPDIRECTDRAWCLIPPER lpDDClipper;
extern DWORD g_displayMode;   // InitDisplay's flags, once the surfaces are made
extern HRESULT g_lastResult;  // the result of the last DirectDraw call made here
extern RECT g_windowRect;     // windowed: the outer rectangle of a window with a 640 x 480 client area

// Makes the device, takes the screen (full screen: exclusive, width x height x bitsPerPixel) and
// makes the surfaces and a palette of the system's 20 static colours. 0 done; 3 at the first
// failing call, with g_lastResult its result and what was made so far left for ReleaseDisplay.
// Called by start-up.
int InitDisplay(HWND window, WORD width, WORD height, WORD bitsPerPixel, DWORD flags);
// Releases whatever InitDisplay made (the chain's back buffer goes with the primary); always 0.
// Called by ReleaseScene.
int ReleaseDisplay();
// An 8-bit width x height surface for the scene; when video memory is short it is asked for again
// in system memory (windowed: in system memory from the start, with the display's palette).
// 0 done, 3 failed. Called by SetupScene.
int CreateOffscreenSurface(WORD width, WORD height, DWORD flags, LPDIRECTDRAWSURFACE* surface);
// Releases *surface and empties it; 0 when it is gone or was empty, 3 when references remain
// (g_lastResult holds the count left, and *surface is kept).
int ReleaseSurface(LPDIRECTDRAWSURFACE* surface);
// Fills the whole surface with one palette index, and BlitToBack copies sourceRect of source onto
// the back buffer at (x, y), unclipped and unscaled (flags: DDBLTFAST_SRCCOLORKEY leaves out the
// source's key). Both repeat while the blitter is still drawing; a lost surface is restored
// (RestoreSurfaces) and the call counts as failed. 0 done, 3 failed or an empty surface variable
// (nothing is called through it). Called once or more in every frame by the scene.
int FillSurface(LPDIRECTDRAWSURFACE surface, DWORD index);
int BlitToBack(LONG x, LONG y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags);
// Makes one palette index the surface's source colour key. 0 done, 3 failed or no surface.
int SetSourceColorKey(LPDIRECTDRAWSURFACE surface, DWORD index);
// Sets all 256 entries of the display's palette; the screen shows them at once. 0 done, 3 failed.
int SetPaletteEntries(LPPALETTEENTRY entries);
// Shows the back buffer: a flip that waits for the retrace (full screen) or a copy into the window's
// client area through its device context (windowed); where that comes back sooner than one refresh period (the screen's
// rate, 60 Hz when unknown) after the last present, it waits the rest. 0 done, 3 failed (a frame not shown is not
// retried). Called at the end of every frame.
int PresentFrame();
// The place to bring lost surfaces back; the surfaces are never lost here, so always 0.
int RestoreSurfaces();
