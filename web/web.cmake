# The web edition: the program compiled to WebAssembly with Emscripten
# (scripts/build-web).  Two targets: the page's program (tavik.js + tavik.wasm
# + tavik.data, the shipped catalogues and help) and a node build of batch
# mode (tavik-batch.js), used to check that the numbers are the native ones.
#
# The modules are the native build's libraries (src/CMakeLists.txt), built
# without what the page does without: the curses terminal device and the CUPS
# printer (the options below), and -- in every Emscripten build -- the pixel
# presenters of a terminal and the SDL window, the printer device, the PNG
# writer on libpng and the loader of those libraries.  The layer check runs
# here as natively.  On top of them, tavik_web: the web edition's parts
# (web/src/edition.cpp hands them to the modules at start-up) -- the page's
# device, canvas presenter, print view and PNG encoder -- and the two programs
# on it.
include(GNUInstallDirs)
set(TAVIK_WEB_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tavik)  # what core looks in

# Header-only libraries from the system (JSON, command line), without the
# rest of the system's headers, which are not for WebAssembly.
set(TAVIK_WEB_INCLUDE ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${TAVIK_WEB_INCLUDE})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${TAVIK_WEB_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TAVIK_WEB_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${TAVIK_WEB_INCLUDE})

# The program throws and catches C++ exceptions (a failed file, a document
# that cannot be run): catching them is on, in every object and at link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# printf writes long doubles in full (by default Emscripten's C library writes
# them as doubles): the reports format the exact values.
add_link_options(-sPRINTF_LONG_DOUBLE=1)

set(TAVIK_TERMINAL OFF CACHE BOOL "" FORCE)
set(TAVIK_CUPS OFF CACHE BOOL "" FORCE)
add_subdirectory(${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)

file(GLOB TAVIK_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/*.cpp)
list(FILTER TAVIK_WEB_SOURCES EXCLUDE REGEX "/web/src/(page_main|batch_main)\\.cpp$")
add_library(tavik_web STATIC ${TAVIK_WEB_SOURCES})
target_include_directories(tavik_web PUBLIC ${CMAKE_SOURCE_DIR}/web/src)
target_link_libraries(tavik_web PUBLIC tavik_lib)

# The page's program, run by the page as a worker of its own: the page's
# side of it (web/src/page_worker.js, the messages to and from the page, the
# browser's storage) is the start of tavik.js.  Keys are awaited with
# Asyncify: the program's loop runs as it does natively while the worker
# takes the page's messages.
add_executable(tavik web/src/page_main.cpp)
target_link_libraries(tavik PRIVATE tavik_web)
set(TAVIK_WEB_ASYNC_IMPORTS "['tavik_wait_event','tavik_encode_png']")
target_link_options(tavik PRIVATE
  -sENVIRONMENT=worker -sASYNCIFY -sASYNCIFY_IMPORTS=${TAVIK_WEB_ASYNC_IMPORTS}
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','UTF8ToString','stringToUTF8','lengthBytesUTF8']
  -sEXIT_RUNTIME=0
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/src/page_worker.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik_b.dat@${TAVIK_WEB_DATA_DIR}/tavik_b.dat"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik_p.dat@${TAVIK_WEB_DATA_DIR}/tavik_p.dat"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik.hlp@${TAVIK_WEB_DATA_DIR}/tavik.hlp"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/tavik.en.hlp@${TAVIK_WEB_DATA_DIR}/tavik.en.hlp")
set_target_properties(tavik PROPERTIES SUFFIX ".js" LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/page_worker.js)

# Batch mode under node, reading and writing the real file system.
add_executable(tavik-batch web/src/batch_main.cpp)
target_link_libraries(tavik-batch PRIVATE tavik_web)
target_link_options(tavik-batch PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(tavik-batch PROPERTIES SUFFIX ".js")
