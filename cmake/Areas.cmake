# The areas of the program as libraries, shared by the program's build and the
# fuzz build (fuzz/), which makes the same libraries with its own compiler and
# flags. A build that sets CPUSHOW_AREAS_ON_DEMAND makes only the areas its
# targets link.
get_filename_component(CPUSHOW_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(CPUSHOW_AREAS_ON_DEMAND)
  set(CPUSHOW_AREA_EXCLUDE EXCLUDE_FROM_ALL)
else()
  set(CPUSHOW_AREA_EXCLUDE)
endif()

# Each area is a library whose headers are reached as "<area>/file.hpp"
# through an include root that holds that area alone, and each library names
# exactly the areas it stands on; so a file can include only its own area and
# the areas its library links, and an include that runs the wrong way fails to
# compile.
function(cpushow_include_root target name directory)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # A room inside an area ("terminal/output") is reached by its whole path.
  # A build folder from before the rooms may hold the area's link there.
  get_filename_component(parent ${root}/${name} DIRECTORY)
  if(IS_SYMLINK ${parent})
    file(REMOVE ${parent})
  endif()
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${directory} ${root}/${name} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# cpushow_area(<library> <folder under src> [DEPENDS <area libraries>] [PRIVATE <other libraries>])
function(cpushow_area name dir)
  cmake_parse_arguments(PARSE_ARGV 2 area "" "" "DEPENDS;PRIVATE")
  file(GLOB sources CONFIGURE_DEPENDS ${CPUSHOW_SOURCE_ROOT}/src/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${CPUSHOW_AREA_EXCLUDE} ${sources})
    target_link_libraries(${name} PUBLIC ${area_DEPENDS} PRIVATE ${area_PRIVATE})
  else()
    add_library(${name} INTERFACE ${CPUSHOW_AREA_EXCLUDE})
    target_link_libraries(${name} INTERFACE ${area_DEPENDS})
  endif()
  cpushow_include_root(${name} ${dir} ${CPUSHOW_SOURCE_ROOT}/src/${dir})
endfunction()

# The show, bottom up.
cpushow_area(cpushow_console console)
cpushow_area(cpushow_toolkit toolkit DEPENDS cpushow_console)
cpushow_area(cpushow_cpu cpu)
cpushow_area(cpushow_run run DEPENDS cpushow_toolkit cpushow_cpu cpushow_console)
# What every presentation of the PC's display shares: palette, border colours,
# code page 437, the VGA font and the picture of the text screen.
find_package(ZLIB REQUIRED)
cpushow_area(cpushow_display display DEPENDS cpushow_console PRIVATE ZLIB::ZLIB)
# The operating system's services a real host uses: clock, version, signals, I/O.
cpushow_area(cpushow_system system DEPENDS cpushow_console)
# The hosts, siblings over the console's host interface.
# The terminal, in rooms by job over a header of the facts they share: the
# output draws, the input reads keys and replies, the description says what
# the terminal can do (from terminfo), the pictures draw the VGA's pixels,
# and the host takes the terminal, gives it back and drives the others.
cpushow_area(cpushow_terminal_common terminal/common DEPENDS cpushow_console cpushow_display)
cpushow_area(cpushow_terminal_output terminal/output DEPENDS cpushow_terminal_common
             cpushow_console cpushow_display)
cpushow_area(cpushow_terminal_input terminal/input DEPENDS cpushow_terminal_common
             cpushow_console cpushow_display)
find_library(TINFO_LIBRARY NAMES tinfo REQUIRED)
cpushow_area(cpushow_terminal_description terminal/description DEPENDS cpushow_terminal_common
             PRIVATE ${TINFO_LIBRARY})
# The show as the VGA's own pixels in a terminal that draws pictures: sixel
# images through libsixel, or the kitty graphics protocol's compressed RGB.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SIXEL REQUIRED IMPORTED_TARGET libsixel)
cpushow_area(cpushow_terminal_pictures terminal/pictures DEPENDS cpushow_terminal_common
             cpushow_console cpushow_display PRIVATE PkgConfig::SIXEL ZLIB::ZLIB)
# A Linux virtual console's font and colours, a resource of the terminal the
# host takes and gives back beside its modes: the VGA's for the show.
cpushow_area(cpushow_terminal_look terminal/look DEPENDS cpushow_terminal_common cpushow_display
             cpushow_system)
cpushow_area(cpushow_terminal terminal/host DEPENDS cpushow_terminal_output cpushow_terminal_input
             cpushow_terminal_description cpushow_terminal_pictures cpushow_terminal_look
             cpushow_terminal_common cpushow_console cpushow_display cpushow_system)
