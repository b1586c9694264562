# Checks that each program given calls SetDefaultDllDirectories, the call of
# RestrictLibrarySearch (process/LibrarySearch.h), by reading its imports.
#   cmake -DOBJDUMP=<objdump> -DFILES=<file;...> -DEXPECT={restricted|unrestricted} -P this
# EXPECT=restricted fails unless every program imports it from KERNEL32.dll;
# EXPECT=unrestricted fails unless none does (the check's own check, on a
# program without the call).
cmake_minimum_required(VERSION 3.25)
if(NOT FILES)
  message(FATAL_ERROR "no programs to check")
endif()
set(restricted_programs)
set(unrestricted_programs)
foreach(program IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program}: ${errors}")
  endif()
  # The import list of KERNEL32.dll: from its "DLL Name:" line to the next one
  # (objdump writes the name as the program holds it; Windows ignores its case).
  string(TOLOWER "${headers}" headers)
  string(FIND "${headers}" "dll name: kernel32.dll" start)
  set(imports "")
  if(start GREATER -1)
    math(EXPR start "${start} + 22")
    string(SUBSTRING "${headers}" ${start} -1 imports)
    string(FIND "${imports}" "dll name:" end)
    if(end GREATER -1)
      string(SUBSTRING "${imports}" 0 ${end} imports)
    endif()
  endif()
  get_filename_component(name ${program} NAME)
  if(imports MATCHES "[ \t]setdefaultdlldirectories[\r\n]")
    list(APPEND restricted_programs ${name})
  else()
    list(APPEND unrestricted_programs ${name})
  endif()
endforeach()
if(EXPECT STREQUAL "restricted")
  if(unrestricted_programs)
    message(FATAL_ERROR "no SetDefaultDllDirectories among the imports of: ${unrestricted_programs}; "
                        "main must call RestrictLibrarySearch first")
  endif()
  message(STATUS "the library search restricted in: ${restricted_programs}")
elseif(EXPECT STREQUAL "unrestricted")
  if(restricted_programs)
    message(FATAL_ERROR "the check found the call where there is none: ${restricted_programs}")
  endif()
  message(STATUS "no restriction found in: ${unrestricted_programs}, as planted")
else()
  message(FATAL_ERROR "EXPECT must be restricted or unrestricted")
endif()
