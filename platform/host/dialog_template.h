// Host stand-in internals: the standard dialog template (not the extended form), as read from a resource.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  WORD classOrdinal = 0;  // 0x0080 button, 0x0082 static, ...; 0 when the class is named
  std::string className;
  std::string text;  // an ordinal text (an icon's resource) is kept as empty
  WORD creationDataSize = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  bool hasMenu = false;
  bool hasClass = false;
  std::string caption;
  WORD pointSize = 0;  // with DS_SETFONT only
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// Reads a template; false for the extended form and for data that ends early.
bool ReadDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out);

}  // namespace host
