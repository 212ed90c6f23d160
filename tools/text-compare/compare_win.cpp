// Win32 side of the text comparison: draws every case with the platform's GDI on an 8-bit DIB section
// and writes cell height, ascent, extent and the pixels to DIR\case_N.bin.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "cases.h"

using namespace textcompare;

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: compare_win.exe OUTPUT_DIRECTORY\n", stderr);
    return 2;
  }
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info;
  memset(&info, 0, sizeof info);
  info.header.biSize = sizeof info.header;
  info.header.biWidth = kWidth;
  info.header.biHeight = -kHeight;  // top-down rows
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 256;
  for (int i = 0; i < 256; i++) {
    PaletteEntryOf(i, &info.colors[i].rgbRed, &info.colors[i].rgbGreen, &info.colors[i].rgbBlue);
  }
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, NULL, 0);
  if (!bitmap || !bits) {
    fputs("CreateDIBSection failed\n", stderr);
    return 1;
  }
  SelectObject(dc, bitmap);
  // Rows of a DIB are padded to a multiple of 4 bytes: 2400 stays 2400, while a width of 2401
  // would give 2404.
  const int pitch = (kWidth + 3) & ~3;
  unsigned char r, g, b;
  PaletteEntryOf(kTextIndex, &r, &g, &b);
  for (int n = 0; n < kCaseCount; n++) {
    const char* face;
    int height, weight, italic;
    CaseOf(n, &face, &height, &weight, &italic);
    memset(bits, kClearIndex, static_cast<size_t>(pitch) * kHeight);
    GdiFlush();
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(r, g, b));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SIZE size = {0, 0};
    int length = lstrlenA(kText);
    GetTextExtentPoint32A(dc, kText, length, &size);
    TextOutA(dc, kX, kY, kText, length);
    // GDI may hold drawing calls back in a batch; the flush makes sure the text has reached bits
    // before they are read below.
    GdiFlush();
    char faceName[64] = "";
    // The font mapper may pick another face than the one asked for, so the name actually selected
    // is printed beside the request.
    GetTextFaceA(dc, sizeof faceName, faceName);
    // The font has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    CaseHeader header = {tm.tmHeight, tm.tmAscent, size.cx, size.cy, kWidth, kHeight};
    char path[MAX_PATH];
    _snprintf(path, sizeof path, "%s\\case_%d.bin", argv[1], n);
    FILE* out = fopen(path, "wb");
    if (!out) {
      fprintf(stderr, "cannot write %s\n", path);
      return 1;
    }
    fwrite(&header, sizeof header, 1, out);
    // Writes kWidth bytes per row and leaves out any padding, because the host side reads the rows
    // back to back.
    for (int y = 0; y < kHeight; y++) fwrite(static_cast<unsigned char*>(bits) + y * pitch, 1, kWidth, out);
    fclose(out);
    printf("%d %s %d %d %d: face %s cell %ld ascent %ld extent %ld x %ld\n", n, face, height, weight, italic, faceName,
           tm.tmHeight, tm.tmAscent, size.cx, size.cy);
  }
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(NULL, screen);
  return 0;
}
