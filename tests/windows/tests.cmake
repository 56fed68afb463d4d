# The unit tests of files, numbers, pictures, the calculations and batch mode,
# and those of the Windows parts themselves (tests/windows/*_test.cpp: the
# console device's keys and cells, the print spooler), as a Windows program,
# tavik_tests.exe, run under wine by scripts/test (tests/windows/run-tests).  GoogleTest is built from Debian's sources for
# mingw-w64.  Included by cmake/windows.cmake before src/ (the
# libraries are named before they are made).
set(gtest_dir /usr/src/googletest/googletest)
add_library(tavik_gtest STATIC ${gtest_dir}/src/gtest-all.cc ${gtest_dir}/src/gtest_main.cc)
target_include_directories(tavik_gtest SYSTEM PUBLIC ${gtest_dir}/include PRIVATE ${gtest_dir})

set(tests ${CMAKE_SOURCE_DIR}/tests)
file(GLOB TAVIK_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
  ${tests}/core/*.cpp ${tests}/picture/*.cpp ${tests}/catalogue/*.cpp ${tests}/calc/*.cpp ${tests}/batch/*.cpp
  ${tests}/support/session.cpp ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
# What the Windows program does not have (libraries loaded at run time), and
# the tests of POSIX itself: pipes and SIGPIPE, iconv, child processes.
list(FILTER TAVIK_WINDOWS_TEST_SOURCES EXCLUDE REGEX
  "/core/(shared_library|write_all|cp866|text_file)_test\\.cpp$")
add_executable(tavik_tests ${TAVIK_WINDOWS_TEST_SOURCES})
target_include_directories(tavik_tests PRIVATE ${tests})
target_link_libraries(tavik_tests PRIVATE tavik_lib tavik_doubles tavik_gtest)
target_compile_definitions(tavik_tests PRIVATE TAVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" _USE_MATH_DEFINES)
target_include_directories(tavik_tests SYSTEM PRIVATE ${CMAKE_CURRENT_LIST_DIR}/include)
target_compile_options(tavik_tests PRIVATE -include${CMAKE_CURRENT_LIST_DIR}/posix_tests.h)
