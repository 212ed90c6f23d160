// Host stand-in for dialogs: reads the standard dialog template from the player's compiled resources,
// shows it as a drawn window and runs its modal loop (DialogBoxParamA, EndDialog).
#include <vector>

#include "platform/host/box.h"
#include "platform/host/dialog_template.h"
#include "platform/host/host.h"
#include "platform/host/resources.h"

namespace host {
namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr DWORD kButtonTypeMask = 0x0F;
constexpr DWORD kStaticTypeMask = 0x1F;
constexpr WORD kBnClicked = 0;

// Reads the template's little-endian fields in order, and remembers running past its end.
struct Reader {
  const BYTE* data;
  size_t size;
  size_t at = 0;
  bool failed = false;

  WORD Word() {
    if (at > size || size - at < 2) {
      failed = true;
      at = size;
      return 0;
    }
    WORD v = (WORD)(data[at] | data[at + 1] << 8);
    at += 2;
    return v;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (DWORD)Word() << 16;
  }
  // A zero-terminated UTF-16 string, kept as one byte a character ('?' past Latin-1).
  std::string String() {
    std::string s;
    for (WORD c = Word(); c != 0 && !failed; c = Word()) s.push_back(c < 0x100 ? (char)c : '?');
    return s;
  }
  // A field that is empty (0), an ordinal (0xFFFF, then the number) or a string.
  void StringOrOrdinal(std::string* text, WORD* ordinal, bool* present) {
    if (at + 2 <= size && data[at] == 0xFF && data[at + 1] == 0xFF) {
      Word();
      *ordinal = Word();
      *present = true;
      return;
    }
    *text = String();
    *present = !text->empty();
  }
  void AlignDword() { at = (at + 3) & ~(size_t)3; }
};

// A dialog being run: its handle is the address of this record.
struct ActiveDialog {
  bool ended = false;
  INT_PTR result = 0;
  DLGPROC proc = nullptr;
  const Box* box = nullptr;
};
std::vector<ActiveDialog*> g_dialogs;

ActiveDialog* FindDialog(HWND handle) {
  for (ActiveDialog* active : g_dialogs)
    if ((HWND)(void*)active == handle) return active;
  return nullptr;
}

}  // namespace

bool ReadDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out) {
  Reader r{data, size};
  *out = DialogTemplate();
  if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) return false;  // extended
  out->style = r.Dword();
  out->exStyle = r.Dword();
  WORD count = r.Word();
  out->x = (short)r.Word();
  out->y = (short)r.Word();
  out->cx = (short)r.Word();
  out->cy = (short)r.Word();
  std::string name;
  WORD ordinal = 0;
  r.StringOrOrdinal(&name, &ordinal, &out->hasMenu);
  r.StringOrOrdinal(&name, &ordinal, &out->hasClass);
  out->caption = r.String();
  if (out->style & DS_SETFONT) {
    out->pointSize = r.Word();
    out->face = r.String();
  }
  for (WORD i = 0; i < count && !r.failed; i++) {
    r.AlignDword();
    DialogItemTemplate item;
    item.style = r.Dword();
    item.exStyle = r.Dword();
    item.x = (short)r.Word();
    item.y = (short)r.Word();
    item.cx = (short)r.Word();
    item.cy = (short)r.Word();
    item.id = r.Word();
    bool present = false;
    r.StringOrOrdinal(&item.className, &item.classOrdinal, &present);
    WORD textOrdinal = 0;
    r.StringOrOrdinal(&item.text, &textOrdinal, &present);
    // The creation data's size counts its own size word, which has just been read.
    item.creationDataSize = r.Word();
    size_t rest = item.creationDataSize > 2 ? item.creationDataSize - 2u : 0u;
    if (r.failed || rest > size - r.at)
      r.failed = true;
    else
      r.at += rest;
    if (!r.failed) out->items.push_back(item);
  }
  return !r.failed;
}

// The dialog procedure first; what it leaves, the dialog manager's own handling (here the focus
// requests of WM_NEXTDLGCTL: lParam non-zero, wParam the control; else the next or previous tab stop).
bool SendToDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  ActiveDialog* active = FindDialog(dialog);
  if (!active) return false;
  *result = 0;
  if (active->proc(dialog, message, wParam, lParam)) return true;
  if (message == WM_NEXTDLGCTL) NextBoxControl(*active->box, wParam, LOWORD(lParam) != 0);
  return true;
}

}  // namespace host

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC proc, LPARAM param) {
  // The player has one module, so every instance handle names its resources. Templates are named by
  // number only (MAKEINTRESOURCE), as the player names them; a missing or unreadable template, or no
  // procedure, fails as the real call fails: with -1.
  if ((ULONG_PTR)templateName >> 16 != 0 || !proc) return -1;
  DWORD size = 0;
  const BYTE* data = host::FindOrdinalResource(host::kResourceData, host::kResourceSize, host::kResourceTypeDialog,
                                               (WORD)(ULONG_PTR)templateName, &size);
  host::DialogTemplate dialog;
  if (!data || !host::ReadDialogTemplate(data, size, &dialog)) return -1;

  host::BoxFont font = host::OpenBoxFont(dialog.pointSize ? dialog.pointSize : 8,
                                         dialog.face.empty() ? "MS Sans Serif" : dialog.face.c_str());
  host::Box box;
  box.caption = dialog.caption;
  box.dialog = true;
  // With no owner the dialog stands where its template puts it, from the screen's top-left corner.
  box.centredOnScreen = false;
  box.baseUnitX = font.baseUnitX;
  box.baseUnitY = font.baseUnitY;
  box.clientWidth = host::DialogUnitsToPixels(dialog.cx, font.baseUnitX, 4);
  box.clientHeight = host::DialogUnitsToPixels(dialog.cy, font.baseUnitY, 8);
  for (const host::DialogItemTemplate& item : dialog.items) {
    host::BoxControl control;
    control.id = item.id;
    control.rect.left = host::DialogUnitsToPixels(item.x, font.baseUnitX, 4);
    control.rect.top = host::DialogUnitsToPixels(item.y, font.baseUnitY, 8);
    control.rect.right = control.rect.left + host::DialogUnitsToPixels(item.cx, font.baseUnitX, 4);
    control.rect.bottom = control.rect.top + host::DialogUnitsToPixels(item.cy, font.baseUnitY, 8);
    control.text = item.text;
    control.visible = (item.style & WS_VISIBLE) != 0;
    control.tabStop = (item.style & WS_TABSTOP) != 0;
    // Push buttons and static text are what the stand-in draws; any other control is left out.
    if (item.classOrdinal == host::kButtonClass && (item.style & host::kButtonTypeMask) <= BS_DEFPUSHBUTTON) {
      control.kind = host::BoxControl::kButton;
      control.defaultButton = (item.style & host::kButtonTypeMask) == BS_DEFPUSHBUTTON;
    } else if (item.classOrdinal == host::kStaticClass && (item.style & host::kStaticTypeMask) <= 2) {
      control.kind = host::BoxControl::kText;
      control.centred = (item.style & host::kStaticTypeMask) == SS_CENTER;
    } else {
      control.visible = false;
      control.tabStop = false;
    }
    box.controls.push_back(control);
  }

  host::ActiveDialog active;
  active.proc = proc;
  active.box = &box;
  host::g_dialogs.push_back(&active);
  HWND handle = (HWND)(void*)&active;
  HWND firstFocus = nullptr;
  for (const host::BoxControl& control : box.controls)
    if (control.tabStop && control.visible) {
      firstFocus = (HWND)(void*)&control;
      break;
    }
  proc(handle, WM_INITDIALOG, (WPARAM)firstFocus, param);
  bool shown = active.ended ||
               host::RunBox(
                   box, font,
                   [&](int id, HWND control) {
                     proc(handle, WM_COMMAND, (WPARAM)(((DWORD)host::kBnClicked << 16) | (WORD)id), (LPARAM)control);
                   },
                   [&] { return active.ended; });
  host::g_dialogs.pop_back();
  host::CloseBoxFont(&font);
  return shown ? active.result : -1;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  host::ActiveDialog* active = host::FindDialog(dialog);
  if (!active) return FALSE;
  active->ended = true;
  active->result = result;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  host::ActiveDialog* active = host::FindDialog(dialog);
  return active ? host::BoxControlHandle(*active->box, id) : NULL;
}
