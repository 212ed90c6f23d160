// Host stand-in internals: the libraries behind the screen and the fonts (SDL, X11, fontconfig and
// FreeType), loaded when first wanted rather than with the program. With them linked in, the dynamic
// loader takes about ten milliseconds on a busy machine to map the fifty libraries behind them, and
// the program's own code (SIGTERM's handler first) runs only after that; now it runs after libc's
// and the C++ library's. The calls the host makes are defined here and go on to the library's own.
#include "platform/host/libraries.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <cstdio>
#include <string>

// Every SDL call of the host: result, name, parameters, arguments.
#define QB_SDL_CALLS(X)                                                                                            \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))     \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),           \
    (renderer, format, access, w, h))                                                                              \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),                  \
    (title, x, y, w, h, flags))                                                                                    \
  X(SDL_Window*, SDL_CreateWindowFrom, (const void* data), (data))                                                 \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format), \
    (flags, width, height, depth, format))                                                                         \
  X(void, SDL_Delay, (Uint32 ms), (ms))                                                                            \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))                                              \
  X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))                                                  \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                                      \
  X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))                                                     \
  X(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))                                                      \
  X(int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))               \
  X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                                            \
  X(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))               \
  X(const char*, SDL_GetError, (void), ())                                                                         \
  X(const char*, SDL_GetHint, (const char* name), (name))                                                          \
  X(int, SDL_GetNumVideoDrivers, (void), ())                                                                       \
  X(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info), (renderer, info))                \
  X(Uint64, SDL_GetTicks64, (void), ())                                                                            \
  X(const char*, SDL_GetVideoDriver, (int index), (index))                                                         \
  X(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))                                               \
  X(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))                                                      \
  X(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))                                           \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo * info), (window, info))                    \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                               \
  X(int, SDL_LockSurface, (SDL_Surface * surface), (surface))                                                      \
  X(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),                \
    (texture, rect, pixels, pitch))                                                                                \
  X(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b))             \
  X(int, SDL_PollEvent, (SDL_Event * event), (event))                                                              \
  X(void, SDL_Quit, (void), ())                                                                                    \
  X(void, SDL_QuitSubSystem, (Uint32 flags), (flags))                                                              \
  X(void, SDL_RaiseWindow, (SDL_Window * window), (window))                                                        \
  X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))                                                   \
  X(int, SDL_RenderCopy,                                                                                           \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),            \
    (renderer, texture, srcrect, dstrect))                                                                         \
  X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))                                                \
  X(int, SDL_RenderSetLogicalSize, (SDL_Renderer * renderer, int w, int h), (renderer, w, h))                      \
  X(SDL_bool, SDL_ResetHint, (const char* name), (name))                                                           \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                                   \
  X(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),           \
    (name, value, priority))                                                                                       \
  X(int, SDL_SetPaletteColors, (SDL_Palette * palette, const SDL_Color* colors, int firstcolor, int ncolors),      \
    (palette, colors, firstcolor, ncolors))                                                                        \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),                    \
    (renderer, r, g, b, a))                                                                                        \
  X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))                            \
  X(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window))                                                 \
  X(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))                              \
  X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))                                  \
  X(int, SDL_ShowCursor, (int toggle), (toggle))                                                                   \
  X(void, SDL_ShowWindow, (SDL_Window * window), (window))                                                         \
  X(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))                                                   \
  X(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))                                                   \
  X(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))                                                 \
  X(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int numrects),                 \
    (window, rects, numrects))                                                                                     \
  X(int, SDL_UpperBlit, (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),         \
    (src, srcrect, dst, dstrect))                                                                                  \
  X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))                                 \
  X(Uint32, SDL_WasInit, (Uint32 flags), (flags))

// The X11 calls (the screen's own, below SDL).
#define QB_X11_CALLS(X)                                                                                            \
  X(int, XClearArea, (Display * display, Window w, int x, int y, unsigned width, unsigned height, Bool exposures), \
    (display, w, x, y, width, height, exposures))                                                                  \
  X(int, XCloseDisplay, (Display * display), (display))                                                            \
  X(Display*, XOpenDisplay, (_Xconst char* name), (name))                                                          \
  X(Bool, XQueryExtension, (Display * display, _Xconst char* name, int* opcode, int* event, int* error),           \
    (display, name, opcode, event, error))                                                                         \
  X(XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))                                           \
  X(void, XSetIOErrorExitHandler, (Display * display, XIOErrorExitHandler handler, void* data),                    \
    (display, handler, data))                                                                                      \
  X(XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler handler), (handler))                                     \
  X(int, XSetWindowBackground, (Display * display, Window w, unsigned long pixel), (display, w, pixel))

// The fontconfig calls (the font finder).
#define QB_FONTCONFIG_CALLS(X)                                                                                       \
  X(FcBool, FcConfigBuildFonts, (FcConfig * config), (config))                                                       \
  X(FcConfig*, FcConfigCreate, (void), ())                                                                           \
  X(void, FcConfigDestroy, (FcConfig * config), (config))                                                            \
  X(FcBool, FcConfigParseAndLoadFromMemory, (FcConfig * config, const FcChar8* buffer, FcBool complain),             \
    (config, buffer, complain))                                                                                      \
  X(FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern * pattern, FcMatchKind kind), (config, pattern, kind)) \
  X(void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))                                                     \
  X(FcPattern*, FcFontMatch, (FcConfig * config, FcPattern * pattern, FcResult * result), (config, pattern, result)) \
  X(FcConfig*, FcInitLoadConfigAndFonts, (void), ())                                                                 \
  X(FcBool, FcPatternAddBool, (FcPattern * pattern, const char* object, FcBool b), (pattern, object, b))             \
  X(FcBool, FcPatternAddInteger, (FcPattern * pattern, const char* object, int i), (pattern, object, i))             \
  X(FcBool, FcPatternAddString, (FcPattern * pattern, const char* object, const FcChar8* s), (pattern, object, s))   \
  X(FcPattern*, FcPatternCreate, (void), ())                                                                         \
  X(void, FcPatternDestroy, (FcPattern * pattern), (pattern))                                                        \
  X(FcResult, FcPatternGetString, (const FcPattern* pattern, const char* object, int n, FcChar8** s),                \
    (pattern, object, n, s))

// The FreeType calls (the fonts' glyphs).
#define QB_FREETYPE_CALLS(X)                                                                              \
  X(void, FT_Add_Default_Modules, (FT_Library library), (library))                                        \
  X(void, FT_Bitmap_Init, (FT_Bitmap * bitmap), (bitmap))                                                 \
  X(FT_Error, FT_Done_Face, (FT_Face face), (face))                                                       \
  X(FT_Error, FT_Done_Library, (FT_Library library), (library))                                           \
  X(FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))                              \
  X(void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag))                               \
  X(FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt index, FT_Int32 flags), (face, index, flags))         \
  X(FT_Long, FT_MulFix, (FT_Long a, FT_Long b), (a, b))                                                   \
  X(FT_Error, FT_New_Library, (FT_Memory memory, FT_Library * library), (memory, library))                \
  X(FT_Error, FT_New_Memory_Face,                                                                         \
    (FT_Library library, const FT_Byte* base, FT_Long size, FT_Long index, FT_Face* face),                \
    (library, base, size, index, face))                                                                   \
  X(FT_Error, FT_Outline_Get_Bitmap, (FT_Library library, FT_Outline * outline, const FT_Bitmap* bitmap), \
    (library, outline, bitmap))                                                                           \
  X(void, FT_Outline_Get_CBox, (const FT_Outline* outline, FT_BBox* box), (outline, box))                 \
  X(void, FT_Outline_Translate, (const FT_Outline* outline, FT_Pos x, FT_Pos y), (outline, x, y))         \
  X(FT_Error, FT_Property_Set,                                                                            \
    (FT_Library library, const FT_String* module, const FT_String* name, const void* value),              \
    (library, module, name, value))                                                                       \
  X(FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode))                    \
  X(FT_Error, FT_Select_Charmap, (FT_Face face, FT_Encoding encoding), (face, encoding))                  \
  X(void, FT_Set_Default_Properties, (FT_Library library), (library))                                     \
  X(FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))

namespace host {
namespace {

// The values index kFiles and g_loaded: kSdl is 0, kX11 1, kFontconfig 2 and kFreetype 3.
// kLibraries names no library; as the last one it comes to 4, the size of both arrays, so a new
// library goes before it.
enum Library { kSdl, kX11, kFontconfig, kFreetype, kLibraries };
// In the order of Library. These are the names with the ABI number, which the run-time packages
// install; the bare .so names usually come with development packages. A library added to the enum
// without its file here would leave a null entry, and dlopen of null gives a handle on the program
// itself, where a lookup could find the forwarder instead of the library's function.
const char* const kFiles[kLibraries] = {"libSDL2-2.0.so.0", "libX11.so.6", "libfontconfig.so.1", "libfreetype.so.6"};
// The dlopen handles, null until a library is first wanted and again usable as "not loaded" after
// a failed attempt. Nothing here closes them: the forwarders below keep plain function pointers
// into these libraries, which would dangle if one were unloaded.
void* g_loaded[kLibraries] = {};

// Picks the name out of a row of the table as text: the row of SDL_Quit becomes "SDL_Quit" and a
// comma. The other three columns go unused, but the macro has to accept them because each row
// passes four. The comma after the last row is allowed in an initialiser.
#define QB_NAME(result, name, parameters, arguments) #name,
// Made from the same table as the forwarders, so a call added there is checked by LoadSdl with no
// second list to keep in step.
const char* const kSdlNames[] = {QB_SDL_CALLS(QB_NAME)};
#undef QB_NAME

// The library's function, the library loaded if it is not yet; null when either cannot be had.
void* Find(Library library, const char* name) {
  // A failed dlopen leaves the entry null, so the next lookup tries again instead of remembering
  // the failure. RTLD_NOW binds the library's undefined symbols at once, so that a missing one
  // makes the load fail here and not some later call. RTLD_GLOBAL offers its symbols to libraries
  // loaded after it.
  if (!g_loaded[library]) g_loaded[library] = dlopen(kFiles[library], RTLD_NOW | RTLD_GLOBAL);
  // The lookup goes through the library's handle, which searches that library and what it depends
  // on, not the program. This matters because the program defines functions of the very same
  // names: a search of the global scope could find the forwarder, which would then call itself
  // without end.
  return g_loaded[library] ? dlsym(g_loaded[library], name) : nullptr;
}

// Past LoadSdl, which found every SDL function, a call can miss only a library that is not installed
// at all (X11, fontconfig, FreeType, which Debian's SDL and fontconfig depend on): the program ends
// with that said.
void* Function(Library library, const char* name) {
  // Reached from a forwarder's first call, while its static pointer is being initialised. For a
  // library other than SDL, this is also where the library itself is loaded: the first X11 call
  // made, say XOpenDisplay, loads libX11.so.6.
  void* function = Find(library, name);
  // Null stands for two cases that are not told apart here: the library did not load, or it loaded
  // and lacks the function.
  if (!function) {
    // With XOpenDisplay this reads "host: XOpenDisplay is not to be had from libX11.so.6". The
    // text has to be out before _exit, which flushes no stdio buffers; stderr is unbuffered by
    // default.
    fprintf(stderr, "host: %s is not to be had from %s\n", name, kFiles[library]);
    // Ends the process on the spot with status 0, running no atexit handlers and no static
    // destructors. With exit, a destructor that made the same call would enter the forwarder's
    // static again while it is still being initialised, which C++ leaves undefined. Returning is
    // no choice either, as the forwarder would call a null pointer.
    _exit(0);
  }
  // Not null from here on, which is why the forwarders call the result without testing it.
  return function;
}

}  // namespace

// Loads SDL and looks up the functions of the table, but starts nothing in SDL. It belongs before
// the first forwarded SDL call: here a missing library or function comes back as false with a
// reason, whereas in a forwarder it ends the program. why must point to a string; it is written on
// failure and left alone on success. Calling it again repeats the lookups without loading the
// library a second time.
bool LoadSdl(std::string* why) {
  // SDL_Init is a probe for the library as a whole. It is not in the table, so it is looked up
  // here and never forwarded.
  if (!Find(kSdl, "SDL_Init")) {
    // To be read before any other dl call: dlerror reports the latest failure, clears it, and may
    // reuse its buffer, so the text is copied into the string straight away. If it gives null, the
    // message is "cannot load libSDL2-2.0.so.0".
    const char* error = dlerror();
    *why = error ? error : std::string("cannot load ") + kFiles[kSdl];
    // When the load itself failed, the handle is still null, so a later LoadSdl makes a fresh
    // attempt.
    return false;
  }
  // The addresses found are dropped; each forwarder looks its own up again on its first call. The
  // pass is there to learn of a gap now, and not in the middle of a show at the first use of a
  // rarely made call.
  for (const char* name : kSdlNames) {
    // The first missing name ends the check, so the message names one function even if several are
    // absent. An SDL older than SDL_GetTicks64, for instance, loads well and then stops at that
    // name or at an earlier one it lacks.
    if (!Find(kSdl, name)) {
      *why = std::string(kFiles[kSdl]) + " has no " + name;
      // The library stays loaded after this, so another LoadSdl goes straight to the lookups and
      // gives the same answer.
      return false;
    }
  }
  return true;
}

}  // namespace host

// Defines a function with the library's own name and C linkage, so the host's ordinary calls bind
// to it at link time. SDL_Delay(10) first runs Function(kSdl, "SDL_Delay") and keeps the pointer
// in the static, then calls it with 10; later calls go straight through the pointer. C++
// initialises such a static once, even with several threads arriving together. The return also
// serves void functions, since C++ lets a void expression be returned. A row whose types disagree
// with the library's header does not compile, as the two declarations conflict.
#define QB_FORWARD(library, result, name, parameters, arguments)                      \
  extern "C" result name parameters {                                                 \
    static result(*const call) parameters =                                           \
        reinterpret_cast<result(*) parameters>(host::Function(host::library, #name)); \
    return call arguments;                                                            \
  }
// The tables pass four columns to the macro they are given, while QB_FORWARD wants the library in
// front; this macro and the three after it put it there.
#define QB_FORWARD_SDL(result, name, parameters, arguments) QB_FORWARD(kSdl, result, name, parameters, arguments)
// A row placed in the wrong table would compile all the same, and fail only at its first call,
// when the name is looked up in another library.
#define QB_FORWARD_X11(result, name, parameters, arguments) QB_FORWARD(kX11, result, name, parameters, arguments)
// Unlike SDL's, these names are not checked beforehand: a missing fontconfig shows at the first
// call of the font finder.
#define QB_FORWARD_FONTCONFIG(result, name, parameters, arguments) \
  QB_FORWARD(kFontconfig, result, name, parameters, arguments)
// FreeType is likewise loaded by whichever of its functions is called first, so a run that
// realises no font from a file need not load it.
#define QB_FORWARD_FREETYPE(result, name, parameters, arguments) \
  QB_FORWARD(kFreetype, result, name, parameters, arguments)
// Expanded outside namespace host, at global scope, where the libraries' headers declare these
// functions. The rows become whole function definitions, so no semicolon follows. Arguments are
// passed on by name, so a function with a variable argument list could not be added to a table
// this way.
QB_SDL_CALLS(QB_FORWARD_SDL)
QB_X11_CALLS(QB_FORWARD_X11)
QB_FONTCONFIG_CALLS(QB_FORWARD_FONTCONFIG)
QB_FREETYPE_CALLS(QB_FORWARD_FREETYPE)
