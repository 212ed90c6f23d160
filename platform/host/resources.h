// Host stand-in internals: the player's compiled resources (the same .res the Windows player carries).
#pragma once

#include <stddef.h>

#include "platform/win32.h"

namespace host {

extern const unsigned char kResourceData[];  // generated from the compiled resource script
extern const size_t kResourceSize;

constexpr WORD kResourceTypeDialog = 5;  // RT_DIALOG

// The data of the resource with that ordinal type and ordinal name, in any language, or null;
// language, if asked for, receives the resource's language identifier.
const BYTE* FindOrdinalResource(const BYTE* res, size_t resSize, WORD type, WORD name, DWORD* size,
                                WORD* language = nullptr);

}  // namespace host
