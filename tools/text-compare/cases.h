// The text cases compared between this project's GDI stand-in and Wine's GDI: faces, heights, styles.
#pragma once

namespace textcompare {

const char* const kFaces[] = {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"};
const int kHeights[] = {12, 20, 50, 100};
const int kWeights[] = {400, 700};
const int kItalics[] = {0, 1};
constexpr int kCaseCount = 5 * 4 * 2 * 2;

// A case number as its face, height, weight and italic flag (faces outermost).
inline void CaseOf(int n, const char** face, int* height, int* weight, int* italic) {
  *italic = kItalics[n % 2];
  *weight = kWeights[(n / 2) % 2];
  *height = kHeights[(n / 4) % 4];
  *face = kFaces[n / 16];
}

// Letters with overhangs and descenders, digits, punctuation and Windows-1252 bytes (Ä À Ç é € ß “ ”; À and Ç reach
// beyond the cell at small sizes).
const char kText[] = "Quillbrook: jumpy fox, 0123! \xC4\xC0\xC7\xE9\x80\xDF \x93Wq\x94 ~";

// The surface: 8-bit, wide enough for the text at height 100; the text goes to (kX, kY).
constexpr int kWidth = 2400;
constexpr int kHeight = 128;
constexpr int kX = 6;
constexpr int kY = 5;
constexpr int kTextIndex = 7;
constexpr int kClearIndex = 0;

// Palette entry i: distinct colours, so the text colour maps back to kTextIndex alone.
inline void PaletteEntryOf(int i, unsigned char* r, unsigned char* g, unsigned char* b) {
  *r = static_cast<unsigned char>(i);
  *g = static_cast<unsigned char>(i ^ 0x55);
  *b = static_cast<unsigned char>(255 - i);
}

// One case as written by either side: six 32-bit values, then kWidth * kHeight index bytes.
struct CaseHeader {
  int cellHeight;
  int ascent;
  int extentCx;
  int extentCy;
  int width;
  int height;
};

}  // namespace textcompare
