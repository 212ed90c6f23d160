// Host stand-in for DirectDraw (not built yet: no device can be made).
#include "platform/win32.h"

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* out, IUnknown*) {
  *out = NULL;
  return DDERR_GENERIC;
}
