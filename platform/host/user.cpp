// Host stand-in for windows, messages and timers, with the screen backend's input turned into window messages.
#include <strings.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/dc.h"
#include "platform/host/display_mode.h"
#include "platform/host/host.h"
#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {

// Keeps window classes, windows, timers and one message queue in globals and passes messages to
// window procedures. A class must be registered before CreateWindowExA can use it, and a visible
// top-level window becomes the screen window, which receives the backend's input. Each look for a
// message first pumps the screen, where DeliverInput posts to the queue or calls the procedure at
// once, then tries the queue, the quit flag and the due timers. The program's loop hands what it
// gets to DispatchMessageA, and DefWindowProcA turns an unhandled close into DestroyWindow. No
// lock guards the globals, so they belong to one thread.
struct ClassEntry {
  WNDCLASSA wc;
  std::string name;
};

struct Window {
  std::string className, title;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  DeviceContext dc;  // its context (GetDC), one at a time
  bool dcOut = false;
};

// The window and id together name a timer. The due time is in the milliseconds of Now(), a steady
// clock that changes to the system time do not move.
struct Timer {
  HWND window;
  UINT_PTR id;
  UINT period;
  uint64_t due;
};

std::vector<ClassEntry> g_classes;
std::map<uintptr_t, Window> g_windows;
// Goes up by 4 for each window and is not wound back by ResetWindows, so the handle of a destroyed
// window is not given to a later one and messages left over for it find nothing.
uintptr_t g_nextHandle = 0x10010;
std::deque<MSG> g_queue;
bool g_quit = false;
int g_quitCode = 0;
std::vector<Timer> g_timers;
HWND g_screenWindow = NULL;
HCURSOR g_cursor = NULL;
bool g_activateOnCreate = true;
bool g_altAlone = false;  // Alt pressed with no other key since: its release opens the (absent) menu
int g_waits = 0;
bool g_terminationPosted = false;
std::function<void(const MSG&)> g_dispatchObserver;
DeviceContext g_screenDC;

uint64_t Now() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pointer leads into a map node: creating other windows leaves it valid, erasing this one does
// not. Look the window up again after any call that may run a window procedure.
Window* Find(HWND handle) {
  auto it = g_windows.find((uintptr_t)handle);
  return it == g_windows.end() ? nullptr : &it->second;
}

// Class names compare without regard to case. The pointer leads into a vector, so the next
// registration may invalidate it.
const ClassEntry* FindClass(const char* name) {
  for (const ClassEntry& c : g_classes)
    if (strcasecmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

// Runs the procedure before returning, and the procedure may destroy its own window; w is
// therefore not touched after the call. An unknown handle gives 0.
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(handle);
  if (!w || !w->proc) return 0;
  return w->proc(handle, message, wParam, lParam);
}

// Does not check the handle, which is left to the callers. The time is cut to 32 bits and so wraps
// after about 49.7 days.
void Post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m = {};
  m.hwnd = handle;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = (DWORD)Now();
  g_queue.push_back(m);
}

// The frame's extent on each side for a style, in the standard (classic) Windows metrics:
// sizing frame 4, dialog frame 3, border 1, caption 19, menu bar 19.
RECT FrameOf(DWORD style, BOOL menu, DWORD exStyle) {
  RECT f = {0, 0, 0, 0};
  int edge = 0;
  if (style & WS_THICKFRAME)
    edge = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    edge = 3;
  else if (style & WS_BORDER)
    edge = 1;
  // Left and top are negative, right and bottom positive: adding the result to a client rectangle
  // gives the outer one, subtracting it from an outer rectangle gives the client area.
  f.left = f.top = -edge;
  f.right = f.bottom = edge;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain border
  // would pass a simple bit test. A captioned window without a sizing frame gets edge 3 and a top
  // of -3 - 19 = -22.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top -= 19;
  if (menu) f.top -= 19;
  return f;
}

// These are sent, not queued, so the procedure has seen them all on return. Send looks the handle
// up each time, so if one handler destroys the window the rest come to nothing.
void Activate(HWND handle, bool active) {
  if (active) {
    Send(handle, WM_ACTIVATEAPP, TRUE, 0);
    Send(handle, WM_NCACTIVATE, TRUE, 0);
    Send(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    Send(handle, WM_SETFOCUS, 0, 0);
  } else {
    Send(handle, WM_NCACTIVATE, FALSE, 0);
    Send(handle, WM_ACTIVATE, WA_INACTIVE, 0);
    Send(handle, WM_ACTIVATEAPP, FALSE, 0);
    Send(handle, WM_KILLFOCUS, 0, 0);
  }
}

void PumpScreen() {
  if (Screen* screen = GetScreen()) screen->Pump(DeliverInput);
  // SIGTERM closes the saver window as a close request would, once; the show then ends as always.
  if (TerminationRequested() && !g_terminationPosted && Find(g_screenWindow)) {
    // Set only when the close is really posted: a termination request that comes before there is a
    // screen window stays pending until a later pump finds one.
    g_terminationPosted = true;
    Post(g_screenWindow, WM_CLOSE, 0, 0);
  }
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
  // A message posted with a null window passes only when the caller gives no window filter.
  if (window && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// The next message in Windows' order: posted and input messages, then the quit message, then timers.
bool NextMessage(MSG* out, HWND window, UINT first, UINT last, bool remove) {
  // Must come before the walk through the queue: pumping posts messages and can run window
  // procedures that post more, which would invalidate the iterator.
  PumpScreen();
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *out = *it;
    if (remove) g_queue.erase(it);
    return true;
  }
  // Quit is a flag rather than a queued message, so matching messages posted even after
  // PostQuitMessage still come first. The window filter does not hold it back, and a look without
  // removal leaves it set.
  if (g_quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = (WPARAM)g_quitCode;
    out->time = (DWORD)Now();
    if (remove) g_quit = false;
    return true;
  }
  uint64_t now = Now();
  for (Timer& t : g_timers) {
    MSG m = {};
    m.hwnd = t.window;
    m.message = WM_TIMER;
    m.wParam = t.id;
    if (t.due > now || !Matches(m, window, first, last)) continue;
    m.time = (DWORD)now;
    *out = m;
    // Counts from now, not from the missed due time, so late periods merge into one message. With
    // a period of 100 and a due time of 1000, a look at 1350 gives one WM_TIMER and the next is
    // due at 1450.
    if (remove) t.due = now + t.period;
    return true;
  }
  return false;
}

// Sleeps until a message can be had: input, or the next timer. With nothing that could ever
// come (no timer, no screen input), it gives up after a second rather than sleep for ever.
void WaitForMessage() {
  MSG m;
  uint64_t giveUp = Now() + 1000;
  // Only looks, without removing: the message stays for the caller to fetch, and a timer found due
  // is not yet set on.
  while (!NextMessage(&m, NULL, 0, 0, false)) {
    uint64_t now = Now();
    if (now >= giveUp) return;
    uint64_t until = giveUp;
    // The nearest timer shortens the sleep: with one due in 250 ms it lasts at most 250, with one
    // due in 5000 it ends at the 1000 ms limit. A due time already past gives 0.
    for (const Timer& t : g_timers) until = std::min(until, t.due);
    int ms = until > now ? (int)(until - now) : 0;
    if (Screen* screen = GetScreen())
      screen->Wait(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

// Builds the key message's lParam: repeat count 1, bit 29 for Alt, bits 30 and 31 for a release. A
// plain press gives 0x00000001, a press with Alt 0x20000001, a plain release 0xC0000001. The scan
// code bits stay 0.
LPARAM KeyData(bool alt, bool up) {
  LPARAM data = 1;
  if (alt) data |= (LPARAM)1 << 29;
  if (up) data |= (LPARAM)3 << 30;
  return (LPARAM)(DWORD)data;
}

}  // namespace

bool WindowExists(HWND window) { return Find(window) != nullptr; }

bool ClientRectOnScreen(HWND window, RECT* out) {
  Window* w = Find(window);
  if (!w) return false;
  // For a captioned, non-sizing window at (100, 100) of 326 x 265 the frame is {-3, -22, 3, 3}, so
  // the client area runs from (103, 122) to (423, 362), which is 320 x 240.
  RECT f = FrameOf(w->style, FALSE, w->exStyle);
  *out = {w->x - f.left, w->y - f.top, w->x + w->width - f.right, w->y + w->height - f.bottom};
  return true;
}

void DeliverInput(const InputEvent& e) {
  HWND w = g_screenWindow;
  // Input that arrives with no screen window is dropped, not kept for the next one.
  if (!Find(w)) return;
  LPARAM at = MAKELPARAM((WORD)e.x, (WORD)e.y);
  switch (e.kind) {
    case InputEvent::Motion:
      // Sent at once, so the procedure can set its cursor before the move itself is fetched from
      // the queue. The low word holds the hit-test result, the high word the mouse message.
      Send(w, WM_SETCURSOR, (WPARAM)w, MAKELPARAM((WORD)HTCLIENT, (WORD)WM_MOUSEMOVE));
      Post(w, WM_MOUSEMOVE, 0, at);
      break;
    case InputEvent::KeyDown:
      Post(w, e.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, e.key, KeyData(e.alt, false));
      break;
    case InputEvent::KeyUp:
      Post(w, e.alt ? WM_SYSKEYUP : WM_KEYUP, e.key, KeyData(e.alt, true));
      break;
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp: {
      bool down = e.kind == InputEvent::ButtonDown;
      UINT message = e.button == 1   ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                     : e.button == 3 ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                     : (down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
      // Names only the button just pressed; other buttons or modifier keys held at the time are
      // not reported, and a release gives 0.
      WPARAM held = !down ? 0 : e.button == 1 ? MK_LBUTTON : e.button == 3 ? MK_RBUTTON : MK_MBUTTON;
      Post(w, message, held, at);
      break;
    }
    case InputEvent::CloseRequest:
      // Starts at WM_SYSCOMMAND so that the procedure can stop the close there or at the WM_CLOSE
      // that DefWindowProcA sends next; unhandled, it ends in DestroyWindow.
      Post(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case InputEvent::FocusGained:
      Activate(w, true);
      break;
    case InputEvent::FocusLost:
      Activate(w, false);
      break;
    case InputEvent::ControlClick:  // a box's only
      break;
  }
}

void RequestScreenWindowClose() {
  if (Find(g_screenWindow)) Post(g_screenWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace host

using namespace host;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (FindClass(wc->lpszClassName)) return 0;  // already registered: Windows refuses the second
  ClassEntry entry;
  entry.wc = *wc;
  entry.name = wc->lpszClassName;
  g_classes.push_back(entry);
  g_classes.back().wc.lpszClassName = g_classes.back().name.c_str();
  g_classes.back().wc.lpszMenuName = NULL;
  // The size is taken after the entry is added, so the first class gets 0xC001; 0 stays free to
  // mean failure.
  return (ATOM)(0xC000 + g_classes.size());
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  if (!className) return NULL;
  const ClassEntry* c = FindClass(className);
  if (!c) return NULL;
  HWND handle = (HWND)g_nextHandle;
  g_nextHandle += 4;
  // The window must be in the map, with its procedure set, before the first message: Send finds it
  // there, and the procedure may already use the handle.
  Window& w = g_windows[(uintptr_t)handle];
  w.className = c->name;
  w.title = title ? title : "";
  w.proc = c->wc.lpfnWndProc;
  w.style = style;
  w.exStyle = exStyle;
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;

  // Creation is refused by 0 from WM_NCCREATE or -1 from WM_CREATE. DefWindowProcA answers TRUE
  // and 0, so a procedure that passes both on succeeds. Both carry an lParam of 0, with no
  // creation data.
  if (!Send(handle, WM_NCCREATE, 0, 0) || Send(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NULL;
  }
  bool topLevel = !parent && !(style & WS_CHILD);
  // The handle is looked up again because WM_CREATE may have destroyed the window, which would
  // leave the reference w dangling.
  if (topLevel && (style & WS_VISIBLE) && Find(handle)) {
    RECT f = FrameOf(style, FALSE, exStyle);
    if (Screen* screen = GetScreen()) {
      // The screen is given the client area, not the outer size: 326 x 265 with a caption and no
      // sizing frame becomes 320 x 240. A frame larger than the window still leaves at least 1 x
      // 1.
      int clientWidth = width - (f.right - f.left), clientHeight = height - (f.bottom - f.top);
      screen->OpenWindow(w.title.c_str(), x - f.left, y - f.top, clientWidth > 0 ? clientWidth : 1,
                         clientHeight > 0 ? clientHeight : 1, (style & WS_CAPTION) == WS_CAPTION,
                         (exStyle & WS_EX_TOPMOST) != 0);
    }
    // Set before the messages below, so that a handler that destroys the window also closes the
    // screen's one.
    g_screenWindow = handle;
    NoteSaverWindow(true);
    Send(handle, WM_SHOWWINDOW, TRUE, 0);
    // A visible window takes the focus while it is being made, and hears of it at once.
    if (g_activateOnCreate && Find(handle)) Activate(handle, true);
  }
  return Find(handle) ? handle : NULL;
}

BOOL WINAPI DestroyWindow(HWND window) {
  if (!Find(window)) return FALSE;
  // Both messages go out while the window is still in the map, so the procedure can still use its
  // handle. Erasing it first would make Send skip them.
  Send(window, WM_DESTROY, 0, 0);
  Send(window, WM_NCDESTROY, 0, 0);
  // The index steps back after an erase so that the element moved into the gap is checked too. At
  // index 0 it wraps and the loop's increment brings it back to 0.
  for (size_t i = 0; i < g_timers.size(); i++)
    if (g_timers[i].window == window) g_timers.erase(g_timers.begin() + (long)i--);
  if (g_screenWindow == window) {
    if (Screen* screen = GetScreen()) screen->CloseWindow();
    g_screenWindow = NULL;
    NoteSaverWindow(false);
  }
  // Messages still queued for it stay, and come to nothing when dispatched.
  g_windows.erase((uintptr_t)window);
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_ERASEBKGND:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_KEYDOWN:
      g_altAlone = false;
      return 0;
    case WM_SYSKEYDOWN:
      // Alt down sets the flag and another key with Alt clears it: Alt, X, release of Alt opens no
      // menu, while Alt pressed and released by itself does.
      g_altAlone = wParam == VK_MENU;
      if (wParam == VK_F4 && (lParam & ((LPARAM)1 << 29))) Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      // Tapping Alt (or F10) alone enters the window menu.
      if ((wParam == VK_MENU && g_altAlone) || wParam == VK_F10) Send(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      g_altAlone = false;
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are used by the system itself, so they are masked off
      // before comparing. Other commands, SC_KEYMENU among them, end here without effect.
      if ((wParam & 0xFFF0) == SC_CLOSE) Send(window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  return NextMessage(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  if (!msg) return -1;
  while (!NextMessage(msg, window, first, last, true)) WaitForMessage();
  // WaitForMessage may give up empty-handed, but the loop above then tries again, so this point is
  // reached only with a message in hand.
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WPARAM key = msg->wParam, c = 0;
  // Letter keys carry the capital's code and become small letters whatever the Shift state: 'A'
  // (0x41) gives 'a' (0x61).
  if (key >= 'A' && key <= 'Z') c = key - 'A' + 'a';
  if ((key >= '0' && key <= '9') || key == 0x20 || key == 0x08 || key == 0x09 || key == VK_RETURN || key == VK_ESCAPE)
    c = key;
  // The character goes to the end of the queue, behind whatever is already waiting. Keys without
  // one, such as the arrows, post nothing, yet the result is still TRUE.
  if (c) Post(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, msg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  LRESULT result = 0;
  // Timer callbacks are not kept (the saver sets none), so a WM_TIMER's lParam is never called.
  if (Find(msg->hwnd)) result = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // Runs after the procedure, and also for messages whose window is gone.
  if (g_dispatchObserver) g_dispatchObserver(*msg);
  return result;
}

BOOL WINAPI WaitMessage() {
  g_waits++;
  WaitForMessage();
  // TRUE does not promise a message: the wait may have run into its one-second limit.
  return TRUE;
}

// Calls the window's procedure at once and gives its result; a dialog's goes to the dialog manager.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (host::SendToDialog(window, message, wParam, lParam, &result)) return result;
  return host::Send(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted; such a message can be fetched from the queue, but DispatchMessageA
  // finds no procedure for it.
  if (window && !Find(window)) return FALSE;
  Post(window, message, wParam, lParam);
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  g_quit = true;
  g_quitCode = exitCode;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window && !Find(window)) return 0;
  if (elapse < 10) elapse = 10;  // the shortest period Windows allows
  // Setting a timer again replaces the old one and starts a full new period, so no window has two
  // timers with the same id.
  for (size_t i = 0; i < g_timers.size(); i++)
    if (g_timers[i].window == window && g_timers[i].id == id) g_timers.erase(g_timers.begin() + (long)i--);
  (void)proc;  // the saver passes no callback; its timers only wake the loop
  g_timers.push_back({window, id, elapse, Now() + elapse});
  return id ? id : 1;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_cursor;
  g_cursor = cursor;
  if (Screen* screen = GetScreen()) screen->SetCursorVisible(cursor != NULL);
  return previous;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // The reverse of ClientRectOnScreen: {0, 0, 320, 240} with a caption, no sizing frame and no
  // menu becomes {-3, -22, 323, 243}, which is 326 x 265.
  RECT f = FrameOf(style, menu, exStyle);
  rect->left += f.left;
  rect->top += f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

// The screen's device context: no pixels of its own, only the system palette behind it.
// The screen's device context (no window): no pixels of its own, only the system palette behind it.
// A window's: its client area, width x height from its corner; what a copy puts there shows on the
// desktop.
HDC WINAPI GetDC(HWND window) {
  if (!window) return ToHandle(&g_screenDC);
  host::Window* w = host::Find(window);
  RECT client;
  // A second request before ReleaseDC gets NULL, as each window has a single context.
  if (!w || w->dcOut || !host::ClientRectOnScreen(window, &client)) return NULL;
  // Starts from a fresh context, so nothing selected or set during the last use carries over.
  w->dc = DeviceContext();
  w->dc.window = window;
  w->dc.width = client.right - client.left;
  w->dc.height = client.bottom - client.top;
  w->dcOut = true;
  return ToHandle(&w->dc);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
  if (!window) return FromHandle(dc) == &g_screenDC ? 1 : 0;
  host::Window* w = host::Find(window);
  // Only the context now given out is accepted; releasing it twice returns 0 the second time.
  if (!w || !w->dcOut || FromHandle(dc) != &w->dc) return 0;
  w->dcOut = false;
  return 1;
}

namespace host::testing {

void SetActivateOnCreate(bool activate) { g_activateOnCreate = activate; }

WindowInfo GetWindowInfo(HWND window) {
  WindowInfo info;
  Window* w = Find(window);
  if (!w) return info;
  info.exists = true;
  info.className = w->className;
  info.title = w->title;
  info.style = w->style;
  info.exStyle = w->exStyle;
  info.x = w->x;
  info.y = w->y;
  info.width = w->width;
  info.height = w->height;
  return info;
}

bool GetRegisteredClass(const char* name, WNDCLASSA* out) {
  const ClassEntry* c = FindClass(name);
  if (!c) return false;
  *out = c->wc;
  return true;
}

// Gives the period as stored, after SetTimer has raised it to at least 10; 0 means there is no
// such timer.
UINT TimerPeriod(HWND window, UINT_PTR id) {
  for (const Timer& t : g_timers)
    if (t.window == window && t.id == id) return t.period;
  return 0;
}

void PostInput(UINT message, WPARAM wParam, LPARAM lParam) {
  if (Find(g_screenWindow)) Post(g_screenWindow, message, wParam, lParam);
}

void SetDispatchObserver(std::function<void(const MSG&)> observer) { g_dispatchObserver = std::move(observer); }

int WaitCount() { return g_waits; }

// Returns the state to its start between tests. Windows are dropped without WM_DESTROY, so no
// procedure runs here, and the classes go too and must be registered again.
void ResetWindows() {
  if (g_screenWindow)
    if (Screen* screen = GetScreen()) screen->CloseWindow();
  g_windows.clear();
  g_classes.clear();
  g_queue.clear();
  g_timers.clear();
  g_quit = false;
  g_quitCode = 0;
  g_screenWindow = NULL;
  NoteSaverWindow(false);
  g_terminationPosted = false;
  g_cursor = NULL;
  g_activateOnCreate = true;
  g_altAlone = false;
  g_waits = 0;
  g_dispatchObserver = nullptr;
  if (Screen* screen = GetScreen()) screen->SetCursorVisible(true);
}

}  // namespace host::testing
