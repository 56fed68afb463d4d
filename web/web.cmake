# The web edition: the program compiled to WebAssembly with Emscripten
# (scripts/build-web).  Two targets: the page's program (tavik.js + tavik.wasm
# + tavik.data, the shipped catalogues and help) and a node build of batch
# mode (tavik-batch.js), used to check that the numbers are the native ones.
#
# Left out here: the command line and the terminal device (ncurses), the
# pixel presenters of a terminal and the SDL window, the print service and the
# printer device, the PNG writer on libpng and the loader of those libraries
# -- the page has its own main(), device, canvas presenter, print view and PNG
# encoder (web/src/).  The modules are one library here: the layer check is
# the native build's.
set(TAVIK_WEB_DATA_DIR /usr/share/tavik)

file(GLOB_RECURSE TAVIK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER TAVIK_SOURCES EXCLUDE REGEX
  "/src/(main|app/command_line|platform/terminal_(device|curses|raw_io|signals|output)|platform/graphics_presenter_(sdl|sixel|kitty)|platform/printer_(cups|device)|platform/shared_library|picture/png_picture)\\.cpp$")
file(GLOB TAVIK_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/*.cpp)
list(FILTER TAVIK_WEB_SOURCES EXCLUDE REGEX "/web/src/(page_main|batch_main)\\.cpp$")

# Header-only libraries from the system (JSON, command line), without the
# rest of the system's headers, which are not for WebAssembly.
set(TAVIK_WEB_INCLUDE ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${TAVIK_WEB_INCLUDE})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${TAVIK_WEB_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TAVIK_WEB_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()

# The program throws and catches C++ exceptions (a failed file, a document
# that cannot be run): catching them is on, in every object and at link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# printf writes long doubles in full (by default Emscripten's C library writes
# them as doubles): the reports format the exact values.
add_link_options(-sPRINTF_LONG_DOUBLE=1)

add_library(tavik_lib STATIC ${TAVIK_SOURCES} ${TAVIK_WEB_SOURCES})
target_include_directories(tavik_lib PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/web/src)
target_include_directories(tavik_lib SYSTEM PUBLIC ${TAVIK_WEB_INCLUDE})
target_compile_definitions(tavik_lib PRIVATE
  TAVIK_VERSION="${PROJECT_VERSION}"
  TAVIK_DATA_DIR="${TAVIK_WEB_DATA_DIR}")

# The page's program.  Keys are awaited with Asyncify: the program's loop runs
# as it does natively while the page stays responsive.
add_executable(tavik web/src/page_main.cpp)
target_link_libraries(tavik PRIVATE tavik_lib)
set(TAVIK_WEB_ASYNC_IMPORTS "['tavik_wait_event','tavik_encode_png']")
target_link_options(tavik PRIVATE
  -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IMPORTS=${TAVIK_WEB_ASYNC_IMPORTS}
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','stringToUTF8','lengthBytesUTF8']
  -sEXIT_RUNTIME=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik_b.dat@${TAVIK_WEB_DATA_DIR}/tavik_b.dat"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik_p.dat@${TAVIK_WEB_DATA_DIR}/tavik_p.dat"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik.hlp@${TAVIK_WEB_DATA_DIR}/tavik.hlp")
set_target_properties(tavik PROPERTIES SUFFIX ".js")

# Batch mode under node, reading and writing the real file system.
add_executable(tavik-batch web/src/batch_main.cpp)
target_link_libraries(tavik-batch PRIVATE tavik_lib)
target_link_options(tavik-batch PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(tavik-batch PROPERTIES SUFFIX ".js")
