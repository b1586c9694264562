# The layer check: every project include names its path from the repository
# root, and no layer includes a header of a layer above it.
#
#   cmake -DROOT=<repository root> -P CheckLayers.cmake
#
# Its self-test runs it on a small tree of planted faults and passes only when
# it reports exactly the faults listed in a file, one a line:
#
#   cmake -DROOT=<tree> -DEXPECTED=<file> -P CheckLayers.cmake
#
# Layers, lowest first (a layer may include its own headers and those of the
# layers it lists):
#   text                                  nothing else
#   process                               nothing else
#   query/extract, query/charset,         text (and not each other)
#   query/http
#   query (QueryCard)                     the three above, text
#   settings                              text
#   ui/platform                           nothing else (Qt only)
#   ui                                    ui/platform and everything below it
#   cli                                   query, text, process
#   tools                                 text
#   tests, bench, fuzz                    anything
# Generated headers are exempt from the path rule: ui_*.h (uic), *.moc (moc)
# and lanxitong/BuildSettings.h (configured by CMake).
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<repository root>")
endif()

set(query_all query query/extract query/charset query/http)
set(uses_text text)
set(uses_process process)
set(uses_query/extract query/extract text)
set(uses_query/charset query/charset text)
set(uses_query/http query/http text)
set(uses_query ${query_all} text)
set(uses_settings settings text)
set(uses_ui/platform ui/platform)
set(uses_ui ui ui/platform ${query_all} settings text process)
set(uses_cli cli ${query_all} text process)
set(uses_tools tools text)
set(uses_tests ANY)
set(uses_bench ANY)
set(uses_fuzz ANY)
set(folders text process query settings ui cli tools tests bench fuzz)

# The layer of a path from the root: its most specific layer folder.
function(layer_of path out)
  set(layer "")
  foreach(candidate query/extract query/charset query/http ui/platform ${folders})
    if(path MATCHES "^${candidate}/")
      set(layer ${candidate})
      break()
    endif()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
# The check's own planted faults are for its self-test only.
if(NOT EXPECTED)
  list(FILTER sources EXCLUDE REGEX "^tests/architecture/planted/")
endif()
list(SORT sources)

set(faults "")
foreach(source IN LISTS sources)
  layer_of("${source}" from)
  file(STRINGS "${ROOT}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    layer_of("${header}" to)
    if(quoted STREQUAL "<" AND NOT to)
      continue()  # a system or library header
    endif()
    if(header MATCHES "^ui_[^/]*\\.h$" OR header MATCHES "\\.moc$"
       OR header STREQUAL "lanxitong/BuildSettings.h")
      continue()
    endif()
    set(where "${source}:${number}")
    if(NOT to OR NOT EXISTS "${ROOT}/${header}")
      list(APPEND faults "${where}: \"${header}\" is not a path from the repository root")
      continue()
    endif()
    set(allowed ${uses_${from}})
    if(NOT allowed STREQUAL "ANY" AND NOT to IN_LIST allowed)
      list(APPEND faults "${where}: ${from} must not include ${header} (layer ${to})")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(EXPECTED)
  file(STRINGS "${EXPECTED}" expected)
  if(NOT faults STREQUAL expected)
    list(JOIN faults "\n  " found)
    list(JOIN expected "\n  " wanted)
    message(FATAL_ERROR "Layer check self-test: found\n  ${found}\nbut expected\n  ${wanted}")
  endif()
  message(STATUS "Layer check self-test: each planted fault found, nothing else")
  return()
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer check: faults in ${count} files:\n  ${text}")
endif()
message(STATUS "Layer check: ${count} files, every include names its path and points down")
