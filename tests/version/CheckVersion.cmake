# cmake -DVERSION=V -DBUILD=DIR -DWITH_UI=ON|OFF -DQUERY_PROGRAM=EXE -P CheckVersion.cmake
#
# Reads the version out of every place that carries it and compares it with
# VERSION. Each row: a file under the build folder, and a regular expression
# whose first group is the version written there.
cmake_minimum_required(VERSION 3.25)

set(failures 0)
set(checked 0)
function(expect what found)
  math(EXPR n "${checked} + 1")
  set(checked ${n} PARENT_SCOPE)
  if(NOT found STREQUAL VERSION)
    message(SEND_ERROR "${what}: '${found}', not '${VERSION}'")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  else()
    message(STATUS "ok: ${what}: ${found}")
  endif()
endfunction()

function(expect_in file regex)
  if(NOT EXISTS "${BUILD}/${file}")
    message(SEND_ERROR "${file}: not made by the build")
    set(found "<missing>")
  else()
    file(READ "${BUILD}/${file}" text)
    if(text MATCHES "${regex}")
      set(found "${CMAKE_MATCH_1}")
    else()
      set(found "<no version found>")
    endif()
  endif()
  expect("${file}" "${found}")
  set(checked ${checked} PARENT_SCOPE)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# What the programs are compiled with: the window's caption and
# update link, the stand-in server's latest version, lanxitong-query.
expect_in(generated/lanxitong/BuildSettings.h "char Version\\[\\] = \"([^\"]*)\"")
# The packages' version (the Debian package, or the Windows zip and installer).
expect_in(CPackConfig.cmake "set\\(CPACK_PACKAGE_VERSION \"([^\"]*)\"\\)")
if(NOT WINDOWS_BUILD)
  # The Debian package's changelog and the manual pages' headers.
  expect_in(packaging/doc/changelog "^lanxitong \\(([^)]*)\\)")
  expect_in(packaging/man/lanxitong-query.1 "\\.TH [^\n]* \"lanxitong ([^\"]*)\"")
endif()
if(WITH_UI AND NOT WINDOWS_BUILD)
  expect_in(packaging/man/lanxitong.1 "\\.TH [^\n]* \"lanxitong ([^\"]*)\"")
  # The AppStream metadata's newest release.
  expect_in(packaging/cn.lanxitong.lanxitong.metainfo.xml "<release version=\"([^\"]*)\"")
endif()
if(WITH_UI)
  # The Windows version record: the text and the numbers.
  expect_in(ui/resources/lanxitong.rc "\"ProductVersion\", *\"([^\\\\\"]*)")
  expect_in(ui/resources/lanxitong.rc "\"FileVersion\", *\"([^\\\\\"]*)")
  file(READ "${BUILD}/ui/resources/lanxitong.rc" rc)
  string(REGEX MATCH "PRODUCTVERSION ([0-9]+),([0-9]+),0,0" numbers "${rc}")
  expect("ui/resources/lanxitong.rc PRODUCTVERSION" "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
endif()

# The version record compiled into the Windows executable: the UTF-16 strings
# "ProductVersion" and "FileVersion" and the values that follow them.
function(utf16le_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
if(WINDOWS_PROGRAM)
  file(READ "${WINDOWS_PROGRAM}" image HEX)
  foreach(key ProductVersion FileVersion)
    utf16le_hex("${key}" key_hex)
    # The key, its terminating NUL and padding, then the value (printable
    # ASCII in UTF-16) up to its NUL.
    if(image MATCHES "${key_hex}0000(0000)?(([2-7][0-9a-f]00)+)0000")
      string(REGEX REPLACE "(..)00" "\\1" value_hex "${CMAKE_MATCH_2}")
      string(REGEX REPLACE "(..)" "%\\1" value_hex "${value_hex}")
      # %31%2e%30 -> 1.0 (ASCII only, as a version is).
      set(value "")
      string(REGEX MATCHALL "%(..)" codes "${value_hex}")
      foreach(code IN LISTS codes)
        string(SUBSTRING "${code}" 1 2 code)
        math(EXPR number "0x${code}")
        string(ASCII ${number} character)
        string(APPEND value "${character}")
      endforeach()
      expect("${WINDOWS_PROGRAM} ${key}" "${value}")
    else()
      message(SEND_ERROR "${WINDOWS_PROGRAM}: no ${key} in the version record")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endif()

# What lanxitong-query says (under Wine for a Windows build).
execute_process(COMMAND ${EMULATOR} "${QUERY_PROGRAM}" --version OUTPUT_VARIABLE said
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
string(REGEX REPLACE "^lanxitong-query " "" said "${said}")
expect("lanxitong-query --version (exit ${status})" "${said}")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${checked} uses of the version disagree with ${VERSION}")
endif()
message(STATUS "all ${checked} uses of the version are ${VERSION}")
