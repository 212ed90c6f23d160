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
  DOWNLOAD_COMMAND ${CMAKE_COMMAND} -DDIR=${_freetype}/source -DVERSION=${QB_FREETYPE_VERSION}
                   -P ${CMAKE_SOURCE_DIR}/cmake/freetype-source.cmake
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
list(REMOVE_ITEM QB_WEB_HOST_SOURCES ${CMAKE_SOURCE_DIR}/platform/host/entry.cpp
     ${CMAKE_SOURCE_DIR}/platform/host/entry_web.cpp)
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

# The page: its own files, the font files of the face table, the demo show, and the two players.
set(QB_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(QB_WEB_DEMO_SHOW ${CMAKE_SOURCE_DIR}/build/host/demo-show.scr
    CACHE FILEPATH "The show the page's demo button plays (made by the host build's demo-windows target)")

file(GLOB _page_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(_page_files)
foreach(source ${_page_sources})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QB_PAGE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QB_PAGE_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND _page_files ${QB_PAGE_DIR}/${name})
endforeach()

# The font files are those the face table's stand-ins name (platform/host/font_files.cpp).
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/host/font_files.cpp _font_lines REGEX "\"[a-z]+/[^\"]+\\.(ttf|otf)\"")
set(QB_FONT_ROOT /usr/share/fonts CACHE PATH "Where Debian's font packages install their files")
foreach(line ${_font_lines})
  string(REGEX MATCH "\"([a-z]+/[^\"]+\\.(ttf|otf))\"" _ ${line})
  get_filename_component(name ${CMAKE_MATCH_1} NAME)
  add_custom_command(OUTPUT ${QB_PAGE_DIR}/fonts/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${QB_FONT_ROOT}/${CMAKE_MATCH_1} ${QB_PAGE_DIR}/fonts/${name}
    DEPENDS ${QB_FONT_ROOT}/${CMAKE_MATCH_1} VERBATIM)
  list(APPEND _page_files ${QB_PAGE_DIR}/fonts/${name})
endforeach()

# The fonts' copyright files, from the packages that install them, and FreeType's licence.
foreach(package fonts-liberation2 fonts-liberation fonts-comic-neue)
  add_custom_command(OUTPUT ${QB_PAGE_DIR}/fonts/${package}.copyright
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright ${QB_PAGE_DIR}/fonts/${package}.copyright
    DEPENDS /usr/share/doc/${package}/copyright VERBATIM)
  list(APPEND _page_files ${QB_PAGE_DIR}/fonts/${package}.copyright)
endforeach()
add_custom_command(OUTPUT ${QB_PAGE_DIR}/freetype-licence.txt
  COMMAND ${CMAKE_COMMAND} -E cat ${_freetype}/source/LICENSE.TXT ${_freetype}/source/docs/FTL.TXT
          > ${QB_PAGE_DIR}/freetype-licence.txt
  DEPENDS freetype_web)
list(APPEND _page_files ${QB_PAGE_DIR}/freetype-licence.txt)

add_custom_target(page ALL DEPENDS ${_page_files}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${QB_WEB_DEMO_SHOW} -DOUTPUT=${QB_PAGE_DIR}/demo-show.scr
          -P ${CMAKE_SOURCE_DIR}/cmake/copy_if_present.cmake
  VERBATIM)

# The players. Asyncify lets the system's blocking loop give the browser its turn where the platform
# would wait (the flip, the message wait, a font's download); each show runs in a fresh instance, as
# each run of a player is a process of its own.
qb_add_system(qb_system_windows ${_data_file} ${QB_WINDOWS_BLOCK_OFFSET})
qb_add_system(qb_system_linux ${_data_file} ${QB_HOST_BLOCK_OFFSET})
set(QB_WEB_LINK_OPTIONS -O2 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sINVOKE_RUN=0
  -sFORCE_FILESYSTEM -sEXPORTED_FUNCTIONS=_main,_qb_web_make_show
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain,ccall
  --js-library ${CMAKE_SOURCE_DIR}/platform/host/screen_web.js)
# The page makes a show of a plain GIF with the show writer's block.
add_library(qb_showwriter_web STATIC ${CMAKE_SOURCE_DIR}/tools/show_writer.cpp)
target_include_directories(qb_showwriter_web PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(qb_showwriter_web PRIVATE QB_SHOW_BLOCK_OFFSET=${QB_HOST_BLOCK_OFFSET}u
                           PUBLIC QB_WINDOWS_SHOW_BLOCK_OFFSET=${QB_WINDOWS_BLOCK_OFFSET}u)
foreach(layout Windows Linux)
  string(TOLOWER ${layout} lower)
  set(exe player-${lower})
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/platform/host/entry_web.cpp)
  target_link_libraries(${exe} PRIVATE qb_system_${lower} qb_showwriter_web)
  target_link_options(${exe} PRIVATE ${QB_WEB_LINK_OPTIONS} -sEXPORT_NAME=Quillbrook${layout}Player)
  set_target_properties(${exe} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${QB_PAGE_DIR}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/screen_web.js)
endforeach()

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
