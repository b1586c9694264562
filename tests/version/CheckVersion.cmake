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

# What the programs are compiled with: the window's version field, caption and
# update link, the stand-in server's latest version, lanxitong-query.
expect_in(generated/lanxitong/BuildSettings.h "char Version\\[\\] = \"([^\"]*)\"")
# The Debian package: its version, its changelog.
expect_in(CPackConfig.cmake "set\\(CPACK_PACKAGE_VERSION \"([^\"]*)\"\\)")
expect_in(packaging/doc/changelog "^lanxitong \\(([^)]*)\\)")
# The manual pages' headers.
expect_in(packaging/man/lanxitong-query.1 "\\.TH [^\n]* \"lanxitong ([^\"]*)\"")
if(WITH_UI)
  expect_in(packaging/man/lanxitong.1 "\\.TH [^\n]* \"lanxitong ([^\"]*)\"")
  # The AppStream metadata's newest release.
  expect_in(packaging/cn.lanxitong.lanxitong.metainfo.xml "<release version=\"([^\"]*)\"")
  # The Windows version record: the text and the numbers.
  expect_in(ui/resources/lanxitong.rc "\"ProductVersion\", *\"([^\\\\\"]*)")
  expect_in(ui/resources/lanxitong.rc "\"FileVersion\", *\"([^\\\\\"]*)")
  file(READ "${BUILD}/ui/resources/lanxitong.rc" rc)
  string(REGEX MATCH "PRODUCTVERSION ([0-9]+),([0-9]+),0,0" numbers "${rc}")
  expect("ui/resources/lanxitong.rc PRODUCTVERSION" "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
endif()

# What lanxitong-query says.
execute_process(COMMAND "${QUERY_PROGRAM}" --version OUTPUT_VARIABLE said
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
string(REGEX REPLACE "^lanxitong-query " "" said "${said}")
expect("lanxitong-query --version (exit ${status})" "${said}")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${checked} uses of the version disagree with ${VERSION}")
endif()
message(STATUS "all ${checked} uses of the version are ${VERSION}")
