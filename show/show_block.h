// The show block appended to the player: its layout in memory and its reader.
#pragma once

#include "platform/win32.h"
#include "show/show_layout.h"

// Build constants: where the block starts in the player's own file, and whether a separate
// "file.dat" holds it instead (the development build).
#ifndef QB_SHOW_BLOCK_OFFSET
#define QB_SHOW_BLOCK_OFFSET 0xD000
#endif
#ifndef QB_USE_DATA_FILE
#define QB_USE_DATA_FILE 0
#endif
const DWORD kShowBlockOffset = QB_SHOW_BLOCK_OFFSET;
const bool kUseDataFile = QB_USE_DATA_FILE != 0;

struct ImageRecord {
  LONG width;
  LONG height;
  LONG transparentIndex;
  LONG dataOffset;
  LONG dataLength;
  char imageType;
};

struct ShowHeader {
  LONG headerWord;
  ImageRecord images[5];
  BYTE spriteCount;
  BYTE collisionOn;
  BYTE scrollSpeed;
  BYTE fontFace;
  BYTE fontHeight;
  BYTE textPlace;
  BYTE fontWeight;
  BYTE italic;
  BYTE reservedA;
  BYTE reservedB;
  BYTE fixedBackground;
  BYTE backgroundIndex;
  BYTE reservedC;
  BYTE textColorIndex;
  char message[kMessageSize + 1];
};

extern ShowHeader g_showHeader;

const int kPathSize = 128;
// The file the show is read from: the player's own file, or "file.dat" beside it in the development
// build. Set by start-up (DeriveOwnPath); read by ReadShowHeader and the scene's set-up.
extern char g_dataPath[kPathSize];

// 1 when the header has been read from g_dataPath; 0 when the file cannot be opened, the
// signature does not match, or image 0 has a size the scene cannot place.
int ReadShowHeader();
