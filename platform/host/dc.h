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
  // The pixels drawn since the context was handed out (left, top, right, bottom; empty when none), so
  // that the surface behind it knows what no longer holds its last fill.
  long long drawnLeft = 0, drawnTop = 0, drawnRight = 0, drawnBottom = 0;
};

// Widens the context's drawn area by a rectangle already clipped to it.
inline void NoteDrawn(DeviceContext* dc, long long left, long long top, long long right, long long bottom) {
  if (left >= right || top >= bottom) return;
  if (dc->drawnLeft >= dc->drawnRight) {
    dc->drawnLeft = left, dc->drawnTop = top, dc->drawnRight = right, dc->drawnBottom = bottom;
    return;
  }
  if (left < dc->drawnLeft) dc->drawnLeft = left;
  if (top < dc->drawnTop) dc->drawnTop = top;
  if (right > dc->drawnRight) dc->drawnRight = right;
  if (bottom > dc->drawnBottom) dc->drawnBottom = bottom;
}

inline HDC ToHandle(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }
inline DeviceContext* FromHandle(HDC dc) { return reinterpret_cast<DeviceContext*>(dc); }

}  // namespace host
