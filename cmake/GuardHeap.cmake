# The guard-page heap (tests/support/GuardHeap_windows.cpp), the Windows
# build's memory checker, linked into every program of the build: the tests,
# the programs they start and the fuzz replays. The C++ runtime is linked
# statically into them, so that the runtime's own code allocates from the
# replaced operator new too (libstdc++-6.dll would keep a heap of its own).
add_library(lanxitong_guard_heap OBJECT ${PROJECT_SOURCE_DIR}/tests/support/GuardHeap_windows.cpp)
target_link_libraries(lanxitong_guard_heap PRIVATE lanxitong_options)

# Links the guard heap into every executable below folder `dir`.
function(lanxitong_link_guard_heap dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE lanxitong_guard_heap)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    lanxitong_link_guard_heap(${subdirectory})
  endforeach()
endfunction()
