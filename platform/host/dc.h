// Host stand-in internals: a device context is a view onto 8-bit palette pixels (or the screen's, with none).
#pragma once

#include "platform/win32.h"

namespace host {

struct DeviceContext {
  BYTE* pixels = nullptr;  // row 0, column 0; null for the screen's context and a window's
  HWND window = nullptr;   // a window's context: what is drawn goes onto the desktop at its client area
  LONG pitch = 0;
  LONG width = 0;
  LONG height = 0;
  const PALETTEENTRY* palette = nullptr;  // 256 entries that SetTextColor maps onto; null: none
  HGDIOBJ font = nullptr;                 // null: the context's default font
  COLORREF textColor = 0;
  int bkMode = 2;  // OPAQUE
};

inline HDC ToHandle(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }
inline DeviceContext* FromHandle(HDC dc) { return reinterpret_cast<DeviceContext*>(dc); }

}  // namespace host
