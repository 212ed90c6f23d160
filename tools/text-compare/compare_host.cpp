// Host side of the text comparison: draws every case with the project's GDI stand-in and compares cell
// height, extent and pixels with the Win32 side's files; prints the table and writes both renderings
// of differing cases as PGM images.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cases.h"
#include "platform/host/dc.h"
#include "platform/win32.h"

using namespace textcompare;

namespace {

// Redraws the text cases on an 8-bit surface in memory and measures them against the files the
// Win32 side wrote. For each case main loads the file with ReadCase, draws the same text with the
// same font request, compares the index bytes, and prints a table row; WritePgm saves both
// pictures of a differing case if a second directory was named. The Win32 side has to run first,
// since a case that cannot be read ends the run with exit code 1. Differences are reported in the
// table but leave the exit code at 0.
bool ReadCase(const std::string& path, CaseHeader* header, std::vector<unsigned char>* pixels) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return false;
  // A file made for another surface size is turned down, as its pixels would not line up with
  // ours.
  bool ok = fread(header, sizeof *header, 1, in) == 1 && header->width == kWidth && header->height == kHeight;
  pixels->resize(static_cast<size_t>(kWidth) * kHeight);
  ok = ok && fread(pixels->data(), 1, pixels->size(), in) == pixels->size();
  fclose(in);
  return ok;
}

void WritePgm(const std::string& path, const std::vector<unsigned char>& pixels, int rows) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return;
  fprintf(out, "P5\n%d %d\n255\n", kWidth, rows);
  // Pixels of kTextIndex become black and other indices white, so a stray index looks like
  // background in the picture.
  for (size_t i = 0; i < static_cast<size_t>(kWidth) * rows; i++) fputc(pixels[i] == kTextIndex ? 0 : 255, out);
  fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: compare_host WINE_OUTPUT_DIRECTORY [DIFF_DIRECTORY]\n", stderr);
    return 2;
  }
  std::string wineDir = argv[1];
  std::string diffDir = argc > 2 ? argv[2] : "";
  PALETTEENTRY palette[256];
  for (int i = 0; i < 256; i++) {
    PaletteEntryOf(i, &palette[i].peRed, &palette[i].peGreen, &palette[i].peBlue);
    palette[i].peFlags = 0;
  }
  std::vector<unsigned char> ours(static_cast<size_t>(kWidth) * kHeight);
  std::vector<unsigned char> theirs;
  int cellsEqual = 0, pixelsEqual = 0, extentsEqual = 0, heavyEqual = 0, compared = 0;
  printf("| face | height | weight | italic | cell ours/Wine | extent ours/Wine | pixels |\n");
  printf("|---|---|---|---|---|---|---|\n");
  for (int n = 0; n < kCaseCount; n++) {
    const char* face;
    int height, weight, italic;
    CaseOf(n, &face, &height, &weight, &italic);
    CaseHeader wine;
    if (!ReadCase(wineDir + "/case_" + std::to_string(n) + ".bin", &wine, &theirs)) {
      fprintf(stderr, "case %d: no Wine output\n", n);
      return 1;
    }
    // Wipes the previous case's text, as the one buffer serves the whole run.
    memset(ours.data(), kClearIndex, ours.size());
    host::DeviceContext dc;
    dc.pixels = ours.data();
    dc.pitch = kWidth;
    dc.width = kWidth;
    dc.height = kHeight;
    dc.palette = palette;
    HDC hdc = host::ToHandle(&dc);
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, face);
    SelectObject(hdc, font);
    // Entry 7 is (7, 82, 248); since no other entry has this colour, the drawn text can come out
    // as index 7, the value the files are compared on.
    SetTextColor(hdc, RGB(palette[kTextIndex].peRed, palette[kTextIndex].peGreen, palette[kTextIndex].peBlue));
    SetBkMode(hdc, TRANSPARENT);
    SIZE size = {0, 0};
    int length = lstrlenA(kText);
    GetTextExtentPoint32A(hdc, kText, length, &size);
    TextOutA(hdc, kX, kY, kText, length);
    DeleteObject(font);
    int differing = 0;
    for (size_t i = 0; i < ours.size(); i++) differing += ours[i] != theirs[i];
    compared++;
    // The height of our text extent stands in for the cell height and is held against Wine's
    // tmHeight; of the extents themselves just the widths are compared.
    cellsEqual += size.cy == wine.cellHeight;
    extentsEqual += size.cx == wine.extentCx;
    pixelsEqual += differing == 0;
    std::string verdict = differing == 0 ? "equal" : std::to_string(differing) + " differ";
    if (differing && weight < 700) {
      // A heavy face is always drawn from its bold file here; say whether it then equals Wine's bold.
      CaseHeader bold;
      std::vector<unsigned char> boldPixels;
      // CaseOf takes the weight from (n / 2) % 2, so n + 2 is the same face, height and slant at
      // weight 700: case 8 is Arial 50 upright at 400, case 10 the same at 700.
      if (ReadCase(wineDir + "/case_" + std::to_string(n + 2) + ".bin", &bold, &boldPixels) && boldPixels == ours) {
        verdict += " (equal to Wine's weight 700)";
        heavyEqual++;
      }
    }
    printf("| %s | %d | %d | %s | %ld/%d | %ld/%d | %s |\n", face, height, weight, italic ? "italic" : "upright",
           static_cast<long>(size.cy), wine.cellHeight, static_cast<long>(size.cx), wine.extentCx, verdict.c_str());
    if (differing && !diffDir.empty()) {
      WritePgm(diffDir + "/case_" + std::to_string(n) + "_ours.pgm", ours, kHeight);
      WritePgm(diffDir + "/case_" + std::to_string(n) + "_wine.pgm", theirs, kHeight);
    }
  }
  printf("\ncell heights equal: %d of %d; extents equal: %d of %d; pixels equal: %d of %d", cellsEqual, compared,
         extentsEqual, compared, pixelsEqual, compared);
  // These cases were counted as differing from their own weight, so they do not overlap with the
  // equal ones above.
  printf("; %d more equal to Wine's weight-700 rendering\n", heavyEqual);
  return 0;
}
