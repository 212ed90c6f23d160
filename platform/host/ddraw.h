// Host stand-in: the DirectDraw interfaces, records and constants the system uses, with their published values.
#pragma once

#include "types.h"

// Declares the abstract contract through which drawing code reaches the screen. DirectDrawCreate
// yields an IDirectDraw, which takes the cooperative level and display mode and then creates
// surfaces, palettes and clippers. Pixels move between surfaces by Blt, BltFast and Flip, or are
// written directly between Lock and Unlock or GetDC and ReleaseDC. Calls report through an HRESULT
// and hand back objects through out pointers, whose references are given up with Release.
struct GUID {
  DWORD Data1;
  WORD Data2, Data3;
  BYTE Data4[8];
};
struct IUnknown;

// An inclusive range of raw pixel values; a single transparent colour has both ends equal.
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};
typedef DDCOLORKEY* LPDDCOLORKEY;

struct DDSCAPS {
  DWORD dwCaps;
};
typedef DDSCAPS* LPDDSCAPS;

struct DDPIXELFORMAT {
  DWORD dwSize, dwFlags, dwFourCC, dwRGBBitCount, dwRBitMask, dwGBitMask, dwBBitMask, dwRGBAlphaBitMask;
};

// Field order as published; 108 bytes on 32-bit Windows, larger here only by the pointer's width.
struct DDSURFACEDESC {
  DWORD dwSize;
  // DDSD_ bits saying which members hold values: caps, height and width together give 1 | 2 | 4 =
  // 7.
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // Bytes from one row to the next, which may exceed the visible row. In an 8-bit surface, pixel
  // (x, y) lies at lpSurface + y * lPitch + x.
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  // Obtained by Lock and valid only until the matching Unlock.
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;

// Only the size and the fill colour are read here; the other members of the published record are not used.
struct DDBLTFX {
  DWORD dwSize;
  // Padding that keeps dwFillColor at byte 4 + 19 * 4 = 80, its published 32-bit offset.
  DWORD dwUnused[19];
  // A raw pixel value in the destination's format, so a palette index on an 8-bit surface, not an
  // RGB colour.
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};
typedef DDBLTFX* LPDDBLTFX;

struct IDirectDrawPalette {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile; lifetime goes through
  // Release.
  ~IDirectDrawPalette() = default;
};
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

// Clips what is drawn on a surface to a window's visible client area.
struct IDirectDrawClipper {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

 protected:
  ~IDirectDrawClipper() = default;
};
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

struct IDirectDrawSurface {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // A null rectangle means the whole surface, and rectangles of different sizes stretch the image.
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) = 0;
  // Takes only a destination corner, so it cannot stretch.
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, LPRECT srcRect, DWORD flags) = 0;
  virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
  // The surface returned carries a new reference that the caller must release.
  virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** out) = 0;
  virtual HRESULT GetDC(HDC* out) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(LPVOID pixels) = 0;
  virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;

 protected:
  ~IDirectDrawSurface() = default;
};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

struct IDirectDraw {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** out, IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) = 0;

 protected:
  ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* out, IUnknown* outer);

// Passed cast to GUID* in place of an address, so the driver argument must be compared with these
// values before it is dereferenced.
#define DDCREATE_EMULATIONONLY 2L
#define DDCREATE_HARDWAREONLY 1L

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
// The set top bit makes the cast value negative, which is what FAILED tests; the low word is the
// code, here 0x78 = 120.
constexpr HRESULT DDERR_INVALIDMODE = (HRESULT)0x88760078u;
constexpr HRESULT DDERR_INVALIDOBJECT = (HRESULT)0x88760082u;
constexpr HRESULT DDERR_INVALIDRECT = (HRESULT)0x88760096u;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = (HRESULT)0x88760091u;
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = (HRESULT)0x887600E1u;
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = (HRESULT)0x8876017Cu;
constexpr HRESULT DDERR_SURFACEBUSY = (HRESULT)0x887601AEu;
constexpr HRESULT DDERR_SURFACELOST = (HRESULT)0x887601C2u;
constexpr HRESULT DDERR_WASSTILLDRAWING = (HRESULT)0x8876021Cu;
constexpr HRESULT DDERR_NOTFLIPPABLE = (HRESULT)0x88760246u;
constexpr HRESULT DDERR_NOTLOCKED = (HRESULT)0x88760248u;
constexpr HRESULT DDERR_NODC = (HRESULT)0x8876024Au;
constexpr HRESULT DDERR_DCALREADYCREATED = (HRESULT)0x8876026Cu;
constexpr HRESULT DDERR_CANTCREATEDC = (HRESULT)0x88760249u;
constexpr HRESULT DDERR_INVALIDCAPS = (HRESULT)0x88760064u;
constexpr HRESULT DDERR_NOCOLORKEY = (HRESULT)0x887600D7u;
constexpr HRESULT DDERR_NOTFOUND = (HRESULT)0x887600FFu;
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = (HRESULT)0x88760231u;
constexpr HRESULT DDERR_NODIRECTDRAWHW = (HRESULT)0x88760233u;
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = (HRESULT)0x88760234u;

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;

constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
// DirectDraw accepts this only together with DDSCL_FULLSCREEN: 0x10 | 0x01 = 0x11.
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

constexpr DWORD DDPCAPS_8BIT = 0x00000004;
// Without it DirectDraw keeps entries 0 and 255 for black and white.
constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_WAIT = 0x01000000;

// Zero is the absence of the key bits, so a mask test cannot detect it.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
// Each call has its own wait bit: 0x10 here, but 0x01000000 for Blt, so the flags are not
// interchangeable.
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;

constexpr DWORD DDFLIP_WAIT = 0x00000001;

constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
// Waits while the surface is busy instead of returning DDERR_WASSTILLDRAWING.
constexpr DWORD DDLOCK_WAIT = 0x00000001;
