# Brings ui/translations/lanxitong_<language>.ts up to date with the texts in
# the window's sources, or checks that it is (cmake -P):
#   -DLUPDATE=<lupdate> -DSOURCE_DIR=<the project's root> -DLANGUAGE=en
#   -DMODE=update   rewrites the .ts: new texts come in unfinished, gone ones
#                   are dropped
#   -DMODE=check    fails where the .ts differs from what lupdate makes of the
#                   sources (a text missing or gone) or holds an unfinished or
#                   empty translation
# The window's texts are every tr() and translate() in ui/ and the captions
# of its .ui files; Chinese is their source language.
cmake_minimum_required(VERSION 3.25)
foreach(variable LUPDATE SOURCE_DIR LANGUAGE MODE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(ts ${SOURCE_DIR}/ui/translations/lanxitong_${LANGUAGE}.ts)
if(MODE STREQUAL "update")
  set(target ${ts})
elseif(MODE STREQUAL "check")
  string(RANDOM LENGTH 8 tag)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/lanxitong-ts-check-${tag})
  file(MAKE_DIRECTORY ${work})
  set(target ${work}/lanxitong_${LANGUAGE}.ts)
  file(COPY_FILE ${ts} ${target})
else()
  message(FATAL_ERROR "MODE is update or check")
endif()

# No source locations: the file changes only when a text does.
execute_process(
  COMMAND ${LUPDATE} -silent -no-obsolete -locations none -extensions cpp,h,ui
          -source-language zh_CN -target-language ${LANGUAGE} -I ${SOURCE_DIR}
          ${SOURCE_DIR}/ui -ts ${target}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status})")
endif()

if(MODE STREQUAL "check")
  file(READ ${ts} kept)
  file(READ ${target} made)
  file(REMOVE_RECURSE ${work})
  set(faults "")
  if(NOT kept STREQUAL made)
    string(APPEND faults "  it is not what lupdate makes of the sources (a text was added, changed or removed)\n")
  endif()
  foreach(mark "type=\"unfinished\"" "type=\"vanished\"" "type=\"obsolete\"" "<translation></translation>")
    string(FIND "${kept}" "${mark}" at)
    if(NOT at EQUAL -1)
      string(APPEND faults "  it holds ${mark}\n")
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "ui/translations/lanxitong_${LANGUAGE}.ts is out of date:\n${faults}"
                        "Run: cmake --build <build folder> --target lanxitong_update_translations,"
                        " then translate what is unfinished.")
  endif()
endif()
