# The system's and the host layer's sources and what the host layer links, for the main build and
# the fuzz build (fuzz/) alike, so that both compile the same files.
#   QB_SYSTEM_SOURCES   app/ show/ image/ display/ scene/
#   QB_HOST_SOURCES     platform/host/ without its entry point and the web page's files
#   qb_find_host_packages()        finds SDL2, X11, FreeType, fontconfig and giflib
#   qb_link_host_libraries(TARGET) links them to TARGET and to what links TARGET
get_filename_component(QB_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(GLOB QB_SYSTEM_SOURCES CONFIGURE_DEPENDS
  ${QB_ROOT}/app/*.cpp ${QB_ROOT}/show/*.cpp ${QB_ROOT}/image/*.cpp ${QB_ROOT}/display/*.cpp ${QB_ROOT}/scene/*.cpp)
file(GLOB QB_HOST_SOURCES CONFIGURE_DEPENDS ${QB_ROOT}/platform/host/*.cpp)
list(REMOVE_ITEM QB_HOST_SOURCES ${QB_ROOT}/platform/host/entry.cpp)
list(FILTER QB_HOST_SOURCES EXCLUDE REGEX "_web\\.cpp$")  # the web page's stand-ins (cmake/web.cmake)

macro(qb_find_host_packages)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)  # a display mode's root window, a lost X connection
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  find_package(GIF REQUIRED)
endmacro()

function(qb_link_host_libraries target)
  # Their headers only: the host loads the libraries when they are first wanted (platform/host/libraries.cpp).
  foreach(package IN ITEMS SDL2 X11 FREETYPE FONTCONFIG)
    target_include_directories(${target} PUBLIC ${${package}_INCLUDE_DIRS})
    target_compile_options(${target} PUBLIC ${${package}_CFLAGS_OTHER})
  endforeach()
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
  # The system's calls of time() reach the host's clock, which a test or a preview may fix.
  target_link_options(${target} INTERFACE -Wl,--wrap=time)
endfunction()
