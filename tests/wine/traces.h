// The lines of Wine's traces (WINEDEBUG=+msgbox,+win,+dialog, Wine 8) that the suite reads. Wine
// words them as it likes: when a new Wine words one differently, this is the one place to change.
#pragma once

namespace winetest {

// +win: a window of the program took the keyboard focus; a window handle follows.
constexpr char kFocusTrace[] = "NtUserSetFocus 0x";
// +msgbox: a message box was set up; its text follows as L"...".
constexpr char kMessageBoxTrace[] = "MSGBOX_OnInit";
// +win: CreateWindowExA was called; the title (an ANSI text, in quotes) and the class (L"...") follow,
// then "ex=" and "style=" with the styles in hexadecimal, then the position and size as "X,Y WxH".
constexpr char kCreateWindowTrace[] = "WIN_CreateWindowEx";
// +win: the window was made; its handle follows.
constexpr char kCreatedHandleTrace[] = "NtUserCreateWindowEx hwnd ";
// +win: a window was destroyed; "(handle)" follows.
constexpr char kDestroyWindowTrace[] = "NtUserDestroyWindow (";
// +dialog: the caption of a dialog template; L"..." follows.
constexpr char kDialogCaptionTrace[] = "CAPTION L\"";

}  // namespace winetest
