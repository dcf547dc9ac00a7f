# What an install puts on the system, and the Debian package made of it by
# CPack (`make package`). The package's dependencies come from the binary
# itself (dpkg-shlibdeps), so they follow whatever the build links.
# Installing and packaging take the program as built; they do not build the
# tests and benchmarks first (`make package` builds the program alone).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Debian keeps manual pages and changelogs compressed; gzip -n leaves the
# file's name and time out, so the same text gives the same bytes.
function(cpushow_gzip source destination)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${destination}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(compressed ${CMAKE_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${compressed})
cpushow_gzip(${PROJECT_SOURCE_DIR}/docs/cpushow.1 ${compressed}/cpushow.1.gz)
cpushow_gzip(${PROJECT_SOURCE_DIR}/docs/changelog ${compressed}/changelog.gz)

install(TARGETS cpushow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's module, where the program looks for it: not a library others
# link, so not on the linker's path, and not executable.
if(CPUSHOW_WINDOW)
  install(TARGETS cpushow_window_module LIBRARY DESTINATION ${CPUSHOW_WINDOW_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${compressed}/cpushow.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/copyright ${compressed}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A launcher for desktops: the show in its window, with an icon drawn by the
# VGA picture itself (tools/vga_icon makes data/icons). A build for terminals
# only has no window to launch.
if(CPUSHOW_WINDOW)
  install(FILES data/cpushow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 64 128 256)
    install(FILES data/icons/cpushow-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME cpushow.png)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cpushow)
set(CPACK_PACKAGE_VENDOR "the cpushow authors")
set(CPACK_PACKAGE_CONTACT "cpushow maintainers <maintainers@cpushow.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "processor class and system version as a colour text show")
# One string: CPack indents each of its lines as the control file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "cpushow works out which class of x86 processor it runs on and which version\n"
       "of the operating system it runs under, and presents the answer on an 80x25\n"
       "colour text screen in four scenes, in any terminal or in a window of its\n"
       "own. cpushow --report prints the answer as two plain lines.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font, read at run time; the terminal needs none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
include(CPack)
