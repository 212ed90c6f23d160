# The web build (emcmake cmake --preset web): the same system on the host stand-in with the web screen, as
# two WebAssembly players, one per show-file layout (the Windows player's block at 0xD000, the Linux
# player's at its own offset), and the page that plays shows with them.
include(ExternalProject)

# FreeType from Debian's source package, the version the Linux player draws with, built once into the
# build tree (zlib, bzip2, PNG, HarfBuzz and Brotli off: the fonts are plain outline files), for size:
# it works only when a font is sized and a glyph first drawn, never in the frame's own copies; with
# only the modules the page's fonts need (cmake/freetype-modules.h).
set(QB_FREETYPE_VERSION "" CACHE STRING "Debian version of the FreeType source package (empty: that of libfreetype6)")
set(_freetype ${CMAKE_BINARY_DIR}/freetype)
ExternalProject_Add(freetype_web
  PREFIX ${_freetype}
  SOURCE_DIR ${_freetype}/source
  INSTALL_DIR ${_freetype}/install
  DOWNLOAD_COMMAND ${CMAKE_COMMAND} -DDIR=${_freetype}/source -DSOURCE=freetype -DBINARY=libfreetype6
                   -DMARKER=CMakeLists.txt -DVERSION=${QB_FREETYPE_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/debian-source.cmake
  UPDATE_COMMAND ""
  PATCH_COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/freetype-modules.h
                <SOURCE_DIR>/include/freetype/config/ftmodule.h
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=MinSizeRel
             -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DBUILD_SHARED_LIBS=OFF
             -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE
             -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
  BUILD_BYPRODUCTS ${_freetype}/install/lib/libfreetype.a)
ExternalProject_Add_StepDependencies(freetype_web patch ${CMAKE_SOURCE_DIR}/cmake/freetype-modules.h)
file(MAKE_DIRECTORY ${_freetype}/install/include/freetype2)
add_library(qb_freetype STATIC IMPORTED)
set_target_properties(qb_freetype PROPERTIES IMPORTED_LOCATION ${_freetype}/install/lib/libfreetype.a
  INTERFACE_INCLUDE_DIRECTORIES ${_freetype}/install/include/freetype2)
add_dependencies(qb_freetype freetype_web)

# WebAssembly's vector instructions (in every current browser) halve the time of a frame: the clears and
# copies of whole rows vectorise as they do natively. Its bulk memory instructions (as widely supported)
# make each memset and memcpy one instruction that the browser runs at native speed.
add_compile_options(-msimd128 -mbulk-memory)
add_link_options(-msimd128 -mbulk-memory)

# The host stand-in with the page's own screen, font files and shell. Linux's own files, those built on
# SDL, X11, fontconfig or starting processes, are left out, and the entries (each player has its own).
file(GLOB QB_WEB_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/*.cpp)
foreach(source ${QB_WEB_HOST_SOURCES})
  file(STRINGS ${source} _linux_only REGEX "^#include <(SDL|X11/|fontconfig/|spawn\\.h)")
  if(_linux_only)
    list(REMOVE_ITEM QB_WEB_HOST_SOURCES ${source})
  endif()
endforeach()
list(REMOVE_ITEM QB_WEB_HOST_SOURCES ${CMAKE_SOURCE_DIR}/platform/host/entry.cpp)
add_library(qb_host STATIC ${QB_WEB_HOST_SOURCES})
target_include_directories(qb_host PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(qb_host PUBLIC qb_freetype)
target_compile_options(qb_host PRIVATE -Wall -Wextra)
# The system's calls of time() reach the host's clock, which QB_HOST_CLOCK may fix (?seed= on the page).
target_link_options(qb_host INTERFACE -Wl,--wrap=time)

# The same compiled resources as the other players: the configured script compiled by MinGW-w64's
# windres (the web build stands beside the Windows build), embedded as bytes for the dialog stand-in.
find_program(QB_WINDRES NAMES i686-w64-mingw32-windres REQUIRED)
set(QB_RESOURCE_FILE ${CMAKE_BINARY_DIR}/generated/about.res)
add_custom_command(OUTPUT ${QB_RESOURCE_FILE}
  COMMAND ${QB_WINDRES} -I ${CMAKE_SOURCE_DIR}/app -O res -i ${CMAKE_BINARY_DIR}/generated/about.rc
          -o ${QB_RESOURCE_FILE}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/about.rc ${CMAKE_SOURCE_DIR}/app/resource.h
  VERBATIM)
qb_embed_resources(${QB_RESOURCE_FILE})

# The system once per show-file layout: the Windows player's block at 0xD000, the Linux player's at its
# own offset.
qb_add_system(qb_system_windows ${_data_file} ${QB_WINDOWS_BLOCK_OFFSET})
qb_add_system(qb_system_linux ${_data_file} ${QB_HOST_BLOCK_OFFSET})

# The page and its players, a front end of its own beside the players' entry and the show tool.
add_subdirectory(web)

# The frame benchmark in the browser (bench/show_frames.cpp, run by bench/web_frames.mjs), with and without
# Asyncify, for what Asyncify costs in speed; it needs no waits, so both run.
set(QB_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
foreach(variant async plain)
  set(exe bench-frames-${variant})
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/bench/show_frames.cpp)
  target_link_libraries(${exe} PRIVATE qb_system_linux)
  set(_options -O2 -sMODULARIZE -sEXPORT_NAME=QuillbrookFrames -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH
    -sINITIAL_MEMORY=33554432 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain
    --js-library ${CMAKE_SOURCE_DIR}/platform/host/screen_web.js)
  if(variant STREQUAL async)
    list(APPEND _options -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
  else()
    # The web screen's waits need Asyncify; this program never waits, so they are left unresolved.
    list(APPEND _options -sERROR_ON_UNDEFINED_SYMBOLS=0)
  endif()
  target_link_options(${exe} PRIVATE ${_options})
  set_target_properties(${exe} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${QB_BENCH_DIR} EXCLUDE_FROM_ALL ON)
endforeach()
add_custom_command(OUTPUT ${QB_BENCH_DIR}/frames.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/bench/web_frames.html ${QB_BENCH_DIR}/frames.html
  DEPENDS ${CMAKE_SOURCE_DIR}/bench/web_frames.html VERBATIM)
add_custom_target(bench-frames DEPENDS bench-frames-async bench-frames-plain ${QB_BENCH_DIR}/frames.html)
