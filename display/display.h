// The DirectDraw device, its primary surface, back buffer and palette, and the surface operations.
#pragma once

#include "platform/win32.h"

const DWORD kDisplayFullScreen = 1;
const DWORD kDisplayEmulationOnly = 2;
const DWORD kSurfaceSystemMemory = 2;

extern LPDIRECTDRAW lpDD;
extern LPDIRECTDRAWSURFACE lpDDSPrimary;
extern LPDIRECTDRAWSURFACE lpDDSBack;
extern LPDIRECTDRAWPALETTE lpDDPal;
extern DWORD g_displayMode;
extern HRESULT g_lastResult;
extern RECT g_windowRect;

int InitDisplay(HWND window, WORD width, WORD height, WORD bitsPerPixel, DWORD flags);
int ReleaseDisplay();
int CreateOffscreenSurface(WORD width, WORD height, DWORD flags, LPDIRECTDRAWSURFACE* surface);
int ReleaseSurface(LPDIRECTDRAWSURFACE* surface);
int FillSurface(LPDIRECTDRAWSURFACE surface, DWORD index);
int SetSourceColorKey(LPDIRECTDRAWSURFACE surface, DWORD index);
int BlitToBack(LONG x, LONG y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags);
int SetPaletteEntries(LPPALETTEENTRY entries);
int PresentFrame();
int RestoreSurfaces();
