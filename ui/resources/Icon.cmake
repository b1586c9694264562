# The program's icon, drawn once (resources/lanxitong.svg) and made into every
# bitmap at build time by rsvg-convert (librsvg):
#   icons/hicolor/<N>x<N>/apps/lanxitong.png   the theme's bitmap sizes, which
#                                             the package installs
#   lanxitong_icon_resources                  the same bitmaps as Qt resources
#                                             under :/icons/, the window's icon
#   icons/lanxitong.ico                       every size in one Windows icon
#                                             file (PNG entries), for the .rc
# Included from ui/CMakeLists.txt. Sets the global properties
# LANXITONG_ICON_SVG, LANXITONG_ICON_ROOT and LANXITONG_ICON_SIZES for the
# packaging and the icon test.
find_program(LANXITONG_RSVG_CONVERT rsvg-convert)
if(NOT LANXITONG_RSVG_CONVERT)
  message(FATAL_ERROR
    "rsvg-convert not found: the build draws the program's icon with it from "
    "ui/resources/lanxitong.svg. On Debian install the package librsvg2-bin "
    "(scripts/deps does), or set LANXITONG_RSVG_CONVERT to the program.")
endif()

set(icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/lanxitong.svg)
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_root ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(icon_files)
foreach(size IN LISTS icon_sizes)
  set(folder ${icon_root}/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${folder}/lanxitong.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${LANXITONG_RSVG_CONVERT} --width ${size} --height ${size} --format png
            --output ${folder}/lanxitong.png ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND icon_files ${folder}/lanxitong.png)
endforeach()

# The Windows icon file: a small packer, built for the build machine, puts the
# PNG images into the ICO container (PNG entries are read since Windows Vista).
# In a cross build the packer is compiled here for the build machine, with
# its own compiler, as configuring runs.
set(icon_ico ${CMAKE_CURRENT_BINARY_DIR}/icons/lanxitong.ico)
if(CMAKE_CROSSCOMPILING)
  find_program(LANXITONG_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(ico_pack ${CMAKE_CURRENT_BINARY_DIR}/host/lanxitong-ico-pack)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/host)
  execute_process(
    COMMAND ${LANXITONG_HOST_CXX} -std=c++20 -O2 -o ${ico_pack}
            ${CMAKE_CURRENT_SOURCE_DIR}/resources/IcoPack.cpp
    RESULT_VARIABLE ico_pack_status)
  if(NOT ico_pack_status EQUAL 0)
    message(FATAL_ERROR "cannot build the icon packer for the build machine")
  endif()
else()
  add_executable(lanxitong-ico-pack ${CMAKE_CURRENT_SOURCE_DIR}/resources/IcoPack.cpp)
  target_link_libraries(lanxitong-ico-pack PRIVATE lanxitong_options)
  set(ico_pack lanxitong-ico-pack)
endif()
add_custom_command(
  OUTPUT ${icon_ico}
  COMMAND ${ico_pack} ${icon_ico} ${icon_files}
  DEPENDS ${ico_pack} ${icon_files}
  COMMENT "Packing the Windows icon file"
  VERBATIM)
add_custom_target(lanxitong_icons ALL DEPENDS ${icon_files} ${icon_ico})

# The resource file lists the bitmaps by their absolute paths; rcc embeds them
# (qt_add_resources reads the list, so the build draws them first).
set(icon_qrc ${CMAKE_CURRENT_BINARY_DIR}/icons/lanxitong-icon.qrc)
set(qrc_text "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n")
foreach(size IN LISTS icon_sizes)
  string(APPEND qrc_text
    "    <file alias=\"lanxitong-${size}.png\">${icon_root}/${size}x${size}/apps/lanxitong.png</file>\n")
endforeach()
string(APPEND qrc_text "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${icon_qrc} CONTENT "${qrc_text}" @ONLY)
set(icon_rcc_options --name lanxitong_icon)
if(CMAKE_CROSSCOMPILING)
  list(APPEND icon_rcc_options --no-zstd)  # as for the other resources (ui/CMakeLists.txt)
endif()
qt_add_resources(icon_resource_sources ${icon_qrc} OPTIONS ${icon_rcc_options})
# An object library, as the other resources, so that its static registration
# runs in every program that links the window.
add_library(lanxitong_icon_resources OBJECT ${icon_resource_sources})
target_link_libraries(lanxitong_icon_resources PRIVATE Qt6::Core)

set_property(GLOBAL PROPERTY LANXITONG_ICON_SVG ${icon_svg})
set_property(GLOBAL PROPERTY LANXITONG_ICON_ROOT ${icon_root})
set_property(GLOBAL PROPERTY LANXITONG_ICON_SIZES ${icon_sizes})
set_property(GLOBAL PROPERTY LANXITONG_ICON_ICO ${icon_ico})
