# The Windows edition, cross-built with mingw-w64 (scripts/build-windows,
# cmake/mingw-w64.cmake): batch mode and the command line of the Linux
# program, without the curses terminal, the print service or the libraries
# loaded at run time.  Included by the top CMakeLists.txt before src/.
set(TAVIK_TERMINAL OFF CACHE BOOL "" FORCE)
set(TAVIK_CUPS OFF CACHE BOOL "" FORCE)
set(TAVIK_PYTHON OFF CACHE BOOL "" FORCE)
set(TAVIK_BENCH OFF CACHE BOOL "" FORCE)

# Header-only libraries from Debian (JSON, command line), without the rest of
# the system's headers, which are not for Windows.
set(TAVIK_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${TAVIK_WINDOWS_INCLUDE})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${TAVIK_WINDOWS_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TAVIK_WINDOWS_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${TAVIK_WINDOWS_INCLUDE})
# Wide-character Windows functions by default; the C library's printf family
# is mingw's own (long double written in full, as glibc does).
# Sizes and offsets of files in 64 bits, as on Linux.
add_compile_definitions(UNICODE _UNICODE __USE_MINGW_ANSI_STDIO=1 _FILE_OFFSET_BITS=64 WIN32_LEAN_AND_MEAN NOMINMAX)
# The POSIX names of the program's file code (core/windows/posix.h), ahead
# of every source's own includes.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_SOURCE_DIR}/src/core/windows/posix.h>")
# The POSIX headers Windows lacks, each naming the stand-ins above.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/src/core/windows/include)
# Quad constants (1.5Q) for the accurate logarithm, exponential and cosine
# of core/extended_real.cpp.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fext-numeric-literals>)

# The Linux test tree needs the system's GoogleTest and more; the Windows
# build has its own (tests/windows/tests.cmake).
option(TAVIK_WINDOWS_TESTS "Build tavik_tests.exe, the unit tests run under wine" OFF)
set(TAVIK_TESTS OFF)
if(TAVIK_WINDOWS_TESTS)
  include(${CMAKE_SOURCE_DIR}/tests/windows/tests.cmake)
endif()

# The powers of ten as the Linux program has them (cmake/windows/powers_of_ten.cpp,
# compiled and run on the build machine): the C library's long double and
# double pow of 10 are not the correctly rounded values everywhere, and the
# E24 values of a netlist and the digits of batch mode's numbers depend on
# their last bit.
find_program(TAVIK_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(TAVIK_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TAVIK_GENERATED})
set(TAVIK_POWERS_TOOL ${TAVIK_GENERATED}/powers_of_ten)
set(TAVIK_POWERS ${TAVIK_GENERATED}/tavik_powers_of_ten.inc)
add_custom_command(OUTPUT ${TAVIK_POWERS}
  COMMAND ${TAVIK_HOST_CXX} -O2 -o ${TAVIK_POWERS_TOOL} ${CMAKE_SOURCE_DIR}/cmake/windows/powers_of_ten.cpp
  COMMAND ${TAVIK_POWERS_TOOL} > ${TAVIK_POWERS}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/windows/powers_of_ten.cpp
  COMMENT "The powers of ten of the build machine's C library"
  VERBATIM)
add_custom_target(tavik_powers_of_ten DEPENDS ${TAVIK_POWERS})
include_directories(SYSTEM ${TAVIK_GENERATED})
cmake_language(DEFER CALL add_dependencies tavik_core tavik_powers_of_ten)
