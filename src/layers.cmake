# The layers of the program: which module may use which.  This table is the
# one place the order is kept; src/CMakeLists.txt builds one library per module
# from it (each linking the modules it uses), and the same file, run as a
# script, checks every #include "module/..." in src/ against it:
#
#   cmake -DTAVIK_SRC=<src folder> [-DTAVIK_STAMP=<file>] -P layers.cmake
#
# A module may include its own headers and those of every module it uses,
# directly or through the modules below; anything else -- an include that runs
# upward or sideways -- fails the build.  A header named without a folder
# ("foo.h") must be the includer's neighbour, in its own folder.  edition/
# holds the programs' main()s, one file per edition, and is no library.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(TAVIK_MODULES
  core picture platform doubles tui shell catalogue
  calc/yparams calc/allowable_noise calc/real_noise calc/filter calc/budget
  batch dialogue app edition)

# The modules each one uses directly (the ones below those come with them).
# Every permission here is used by some include.
set(TAVIK_USES_core)
set(TAVIK_USES_picture core)
set(TAVIK_USES_platform picture)
set(TAVIK_USES_doubles platform)
set(TAVIK_USES_tui platform)
set(TAVIK_USES_shell tui)
set(TAVIK_USES_catalogue core)
set(TAVIK_USES_calc/yparams catalogue)
set(TAVIK_USES_calc/allowable_noise calc/yparams)
set(TAVIK_USES_calc/real_noise calc/yparams)
set(TAVIK_USES_calc/filter picture)
set(TAVIK_USES_calc/budget calc/allowable_noise calc/real_noise calc/filter)
set(TAVIK_USES_batch calc/budget)
set(TAVIK_USES_dialogue shell calc/allowable_noise calc/real_noise calc/filter)
set(TAVIK_USES_app batch dialogue)
set(TAVIK_USES_edition app)

# The modules that are the programs' own sources (src/CMakeLists.txt builds
# the one file of the edition chosen into the program) rather than a library.
set(TAVIK_PROGRAM_MODULES edition)

# TAVIK_BELOW_<module>: every module the module may include, itself excluded.
foreach(module IN LISTS TAVIK_MODULES)
  set(below)
  set(pending ${TAVIK_USES_${module}})
  while(pending)
    list(POP_FRONT pending used)
    if(NOT used IN_LIST TAVIK_MODULES)
      message(FATAL_ERROR "layers.cmake: ${module} uses ${used}, which is not a module")
    endif()
    if(NOT used IN_LIST below)
      list(APPEND below ${used})
      list(APPEND pending ${TAVIK_USES_${used}})
    endif()
  endwhile()
  if(module IN_LIST below)
    message(FATAL_ERROR "layers.cmake: ${module} uses itself through ${below}")
  endif()
  set(TAVIK_BELOW_${module} ${below})
endforeach()

# The module a path under src/ belongs to: calc/<name> or the first folder;
# empty for a file at the top of src/ (which stands above every module).
function(tavik_module_of path out)
  string(REGEX MATCH "^calc/[^/]+/" calc "${path}")
  if(calc)
    string(REGEX REPLACE "/$" "" module "${calc}")
  elseif(path MATCHES "/")
    string(REGEX REPLACE "/.*" "" module "${path}")
  else()
    set(module "")
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# The check.
if(NOT TAVIK_SRC)
  message(FATAL_ERROR "layers.cmake: give -DTAVIK_SRC=<src folder>")
endif()
# From the current folder when relative (a relative folder would find no file
# and pass everything).
get_filename_component(TAVIK_SRC "${TAVIK_SRC}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${TAVIK_SRC}" "${TAVIK_SRC}/*.h" "${TAVIK_SRC}/*.cpp")
list(SORT files)
set(faults)
foreach(file IN LISTS files)
  tavik_module_of("${file}" module)
  if(module STREQUAL "")
    set(allowed ${TAVIK_MODULES})
  elseif(module IN_LIST TAVIK_MODULES)
    set(allowed ${module} ${TAVIK_BELOW_${module}})
  else()
    list(APPEND faults "${file}: the folder ${module} is not a module of the layer table in src/layers.cmake")
    continue()
  endif()
  file(STRINGS "${TAVIK_SRC}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults "${file}: #include \"${header}\" -- name headers from src/, without ..")
      continue()
    endif()
    if(NOT header MATCHES "/")
      # A header beside the file (its own module) or none of the program's.
      get_filename_component(folder "${file}" DIRECTORY)
      if(folder STREQUAL "")
        set(beside "${header}")
      else()
        set(beside "${folder}/${header}")
      endif()
      if(NOT EXISTS "${TAVIK_SRC}/${beside}")
        list(APPEND faults "${file}: #include \"${header}\" -- not beside it (name headers from src/, as module/file.h)")
      endif()
      continue()
    endif()
    tavik_module_of("${header}" target)
    if(NOT module STREQUAL "" AND NOT target STREQUAL module)
      set(TAVIK_INCLUDED_${module}_${target} TRUE)
    endif()
    if(NOT target IN_LIST allowed)
      if(NOT target IN_LIST TAVIK_MODULES)
        set(why "${target} is not a module")
      elseif(module IN_LIST TAVIK_BELOW_${target})
        set(why "${target} stands above ${module}")
      else()
        set(why "${module} does not use ${target}")
      endif()
      list(APPEND faults "${file}: #include \"${header}\" -- ${why}")
    endif()
  endforeach()
endforeach()

# Every permission of the table is used: a module includes a header of each
# module it names (the table draws the graph the code has, not a wider one).
foreach(module IN LISTS TAVIK_MODULES)
  foreach(used IN LISTS TAVIK_USES_${module})
    if(NOT TAVIK_INCLUDED_${module}_${used})
      list(APPEND faults "${module} is let use ${used}, but includes nothing of it: drop ${used} from TAVIK_USES_${module}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers (src/layers.cmake, src/README.md):\n  ${text}\n")
endif()
if(TAVIK_STAMP)
  file(TOUCH "${TAVIK_STAMP}")
endif()
