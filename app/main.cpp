// Program entry: derives the own path, chooses the mode from the switch letters and carries it out.
#include "app/about.h"
#include "app/modes.h"
#include "app/resource.h"
#include "app/saver_window.h"
#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"

char g_ownPath[kPathSize];
char g_dataPath[kPathSize];
char g_numberText[kNumberTextSize];

static const char kDataFileName[] = "file.dat";

// Copies count characters and a terminating zero; the caller has checked that they fit.
static void CopyText(char* target, LPCSTR source, int count) {
  memcpy(target, source, (size_t)count);
  target[count] = 0;
}

void DeriveOwnPath() {
  LPCSTR line = GetCommandLineA();
  int length = lstrlenA(line);
  g_ownPath[0] = 0;
  g_dataPath[0] = 0;

  if (!kUseDataFile) {
    LPCSTR start = line;
    int count = length - 2;
    if (line[0] == '"') {
      start = line + 1;
      count = length - 5;
    }
    // A path too long for its buffer is refused, never cut into another path: the run then
    // finds no show file ("error opening file", then "corrupt header").
    if (count < 1 || count > kPathSize - 1) return;
    CopyText(g_ownPath, start, count);
    CopyText(g_dataPath, g_ownPath, count);
    return;
  }

  int slash = 0;
  for (int i = length - 1; i >= 1; i--) {
    if (line[i] == '\\') {
      slash = i;
      break;
    }
  }
  // Without a backslash there is no directory to look in; a directory too long for
  // "file.dat" to follow it is refused. Both leave the paths empty, so nothing is opened.
  if (slash == 0) return;
  int from = line[0] == '"' ? 1 : 0;
  int count = slash + 1 - from;
  if (count > kPathSize - 1 - (int)(sizeof kDataFileName - 1)) return;
  CopyText(g_ownPath, line + from, count);
  CopyText(g_dataPath, g_ownPath, count);
  CopyText(g_dataPath + count, kDataFileName, (int)(sizeof kDataFileName - 1));
}

SaverMode ParseCommandLine(LPCSTR arguments, HWND* passwordWindow) {
  SaverMode mode = Configure;
  for (int i = 0; i < 2 && arguments[i] != 0; i++) {
    char c = arguments[i];
    if (c == 'p') mode = Preview;
    if (c == 'S' || c == 's') mode = Run;
    if (c == 'A' || c == 'a') mode = Password;
  }
  if (mode != Password) return mode;

  // The handle's digits start at index 3, whatever stands at index 2; a longer number text
  // keeps its first 15 characters.
  memset(g_numberText, 0, sizeof g_numberText);
  int length = lstrlenA(arguments);
  int i = 3;
  while (i < length && (arguments[i] == ' ' || arguments[i] == ':')) i++;
  int count = i < length ? length - i : 0;
  if (count > kNumberTextSize - 1) count = kNumberTextSize - 1;
  if (count > 0) CopyText(g_numberText, arguments + i, count);
  *passwordWindow = (HWND)(INT_PTR)atoi(g_numberText);
  return mode;
}

typedef void(WINAPI* PwdChangePasswordFn)(LPCSTR keyName, HWND window, UINT reserved1, UINT reserved2);

void ChangeSaverPassword(HWND window) {
  // The provider is loaded from the system directory by its full path, never by its bare
  // name, so that a library planted beside the saver or in the current directory is not run.
  static const char kProvider[] = "\\MPR.DLL";
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + sizeof kProvider > (UINT)MAX_PATH) return;
  CopyText(path + length, kProvider, (int)(sizeof kProvider - 1));

  HMODULE library = LoadLibraryA(path);
  if (!library) return;
  PwdChangePasswordFn change = (PwdChangePasswordFn)(void*)GetProcAddress(library, "PwdChangePasswordA");
  if (change) change("SCRSAVE", window, 0, 0);
  FreeLibrary(library);
}

static int RunShow(HINSTANCE instance, LPCSTR arguments) {
  if (!ReadShowHeader()) {
    MessageBoxA(NULL, "corrupt header", "", MB_OK);
    return 0;
  }
  DWORD displayMode = arguments[0] == 'w' ? 0 : kDisplayFullScreen;
  if (!CreateSaverWindow(instance, displayMode == kDisplayFullScreen)) return 0;
  if (InitDisplay(g_saverWindow, 640, 480, 8, displayMode) != 0) {
    DestroyWindow(g_saverWindow);
    return 0;
  }
  FillSurface(lpDDSBack, g_backgroundIndex);
  FillSurface(lpDDSPrimary, g_backgroundIndex);
  if (!SetupScene()) {
    DestroyWindow(g_saverWindow);
    return 0;
  }
  return RunMessageLoop();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  DeriveOwnPath();
  HWND passwordWindow = NULL;
  switch (ParseCommandLine(arguments, &passwordWindow)) {
    case Configure:
      DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), NULL, AboutDlgProc, 0);
      return 0;
    case Preview:
      return 0;
    case Password:
      ChangeSaverPassword(passwordWindow);
      return 0;
    case Run:
      return RunShow(instance, arguments);
  }
  return 0;
}
