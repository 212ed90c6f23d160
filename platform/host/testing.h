// What tests may do that the platform cannot: set what the platform reports, and read what was asked of it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host::testing {

// Command line and system directory.
void SetCommandLine(const char* wholeLine);  // what GetCommandLineA gives; nullptr restores the real one
void SetSystemDirectory(const char* directory);  // nullptr restores the default

// Message boxes: every call is recorded; in tests none is shown.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;
  HWND owner;
};
const std::vector<MessageBoxCall>& MessageBoxCalls();
void ClearMessageBoxCalls();

// Dialogs (DialogBoxParamA) and the drawn boxes. Input queued here reaches the next dialogs in order,
// before the screen's; with no screen, a dialog still open when the queue runs out ends with -1.
enum class DialogInputKind { Click, Key, Close };  // Click: a control's identifier; Key: a virtual key
struct DialogInput {
  DialogInputKind kind;
  int value;
};
void QueueDialogInput(const DialogInput& input);
void ClearDialogInput();

// The layout of every dialog run, in client pixels, as it was drawn (or would have been).
struct DialogControlLayout {
  int id;
  bool button;
  RECT rect;
  std::string text;
  bool defaultButton;
};
struct DialogLayout {
  std::string caption;
  bool centredOnScreen;
  int clientWidth, clientHeight;
  int baseUnitX, baseUnitY;
  std::vector<DialogControlLayout> controls;
};
const std::vector<DialogLayout>& DialogLayouts();
void ClearDialogLayouts();

// ShellExecuteA: every call is recorded with its result.
struct ShellExecuteCall {
  HWND owner;
  std::string verb;
  std::string file;
  bool hasParameters;
  bool hasDirectory;
  int show;
  INT_PTR result;
};
const std::vector<ShellExecuteCall>& ShellExecuteCalls();
void ClearShellExecuteCalls();

}  // namespace host::testing
