// The one header through which the system reaches the platform: the real SDK on Windows,
// the project's own stand-in everywhere else.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <ddraw.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#else
#include "host/types.h"
#include "host/ddraw.h"
#include "host/api.h"
#endif
