# The Python module (import tavik): a package in <build>/python/tavik with the
# calculations' extension _tavik, for Debian's Python (/usr/bin/python3 and
# its pybind11).  Included by the top CMakeLists.txt after src/.
option(TAVIK_PYTHON "Build the Python module into <build>/python" ON)
if(NOT TAVIK_PYTHON)
  return()
endif()
# Debian's interpreter, not the first python3 on PATH.
if(NOT DEFINED PYTHON_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(PYTHON_EXECUTABLE /usr/bin/python3)
endif()
find_package(pybind11 CONFIG)
if(NOT pybind11_FOUND)
  message(WARNING "pybind11 not found (Debian: pybind11-dev, python3-dev): the Python module is not built")
  return()
endif()

set(TAVIK_PYTHON_DIR ${CMAKE_BINARY_DIR}/python/tavik)
pybind11_add_module(tavik_python MODULE ${CMAKE_CURRENT_LIST_DIR}/src/module.cpp)
set_target_properties(tavik_python PROPERTIES OUTPUT_NAME _tavik LIBRARY_OUTPUT_DIRECTORY ${TAVIK_PYTHON_DIR})
target_link_libraries(tavik_python PRIVATE tavik_batch)
# The libraries in a shared object: position-independent code (the program
# links the same objects; only the addressing of their data differs).
foreach(lib tavik_core tavik_picture tavik_catalogue tavik_calc_yparams tavik_calc_allowable_noise
    tavik_calc_real_noise tavik_calc_filter tavik_calc_budget tavik_batch)
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
# The package's Python half beside the extension.
file(GLOB TAVIK_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tavik/*.py)
foreach(source IN LISTS TAVIK_PYTHON_SOURCES)
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${TAVIK_PYTHON_DIR}/${name} COPYONLY)
endforeach()

# Installed for Debian's Python: /usr/lib/python3/dist-packages/tavik (under
# the prefix the package installs in).
set(TAVIK_PYTHON_INSTALL_DIR lib/python3/dist-packages/tavik CACHE STRING
  "Where the package tavik is installed, under the prefix")
install(TARGETS tavik_python LIBRARY DESTINATION ${TAVIK_PYTHON_INSTALL_DIR})
install(FILES ${TAVIK_PYTHON_SOURCES} DESTINATION ${TAVIK_PYTHON_INSTALL_DIR})

# Its tests: pytest (Debian's python3-pytest) on the built package beside the
# built program, in the data folder so that both find the same catalogues.
if(TAVIK_TESTS)
  execute_process(COMMAND ${PYTHON_EXECUTABLE} -c "import pytest, numpy"
    RESULT_VARIABLE TAVIK_PYTEST_MISSING OUTPUT_QUIET ERROR_QUIET)
  if(TAVIK_PYTEST_MISSING)
    message(WARNING "pytest or numpy not found for ${PYTHON_EXECUTABLE} (Debian: python3-pytest, python3-numpy): "
      "the Python module's tests are not run")
  else()
    enable_testing()
    add_test(NAME python.pytest
      COMMAND ${PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR}/tests
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/data)
    set(TAVIK_PYTEST_ENVIRONMENT
      "PYTHONPATH=${CMAKE_BINARY_DIR}/python" "TAVIK_BINARY=$<TARGET_FILE:tavik>" "PYTHONDONTWRITEBYTECODE=1")
    if(TAVIK_SANITIZE)
      # The interpreter is built without the sanitizers: their runtime (and
      # the C++ runtime, whose throw it intercepts) loaded before it, and the
      # interpreter's own allocations, which it keeps to the end, not counted
      # as leaks.
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
        OUTPUT_VARIABLE TAVIK_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
        OUTPUT_VARIABLE TAVIK_CXX_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND TAVIK_PYTEST_ENVIRONMENT "LD_PRELOAD=${TAVIK_ASAN_RUNTIME} ${TAVIK_CXX_RUNTIME}"
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(python.pytest PROPERTIES TIMEOUT 600 ENVIRONMENT "${TAVIK_PYTEST_ENVIRONMENT}")
    if(TAVIK_SANITIZE AND NOT EXISTS "${TAVIK_ASAN_RUNTIME}")
      # A compiler whose sanitizer runtime is linked into programs alone
      # (clang's): the extension cannot be loaded by the interpreter.
      set_tests_properties(python.pytest PROPERTIES DISABLED TRUE)
    endif()
  endif()
endif()
