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
