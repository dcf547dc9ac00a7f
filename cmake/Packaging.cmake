# What an install puts on the system, and the Debian packages made of it by
# CPack (`make package`). The packages' dependencies come from their binaries
# (dpkg-shlibdeps), so they follow whatever the build links.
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

# Two packages from the one build, as install components: `terminal` is the
# show in a terminal and --report, which need only the C and C++ runtimes,
# terminfo, zlib and libsixel; `window` is the window's module with SDL beneath it, its
# font and the desktop launcher, for those who want the window too.
install(TARGETS cpushow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT terminal)
install(FILES ${compressed}/cpushow.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT terminal)
# No README: the one in the source points at pictures that only the source
# holds; the manual page is the installed documentation.
install(FILES docs/copyright ${compressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT terminal)
if(CPUSHOW_WINDOW)
  # The window's module, where the program looks for it: not a library others
  # link, so not on the linker's path, and not executable.
  install(TARGETS cpushow_window_module LIBRARY DESTINATION ${CPUSHOW_WINDOW_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT window)
  # Every Debian package has its own copyright and changelog.
  install(FILES docs/copyright ${compressed}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/cpushow-window COMPONENT window)
  # A launcher for desktops: the show in its window, with an icon drawn by
  # the VGA picture itself (tools/vga_icon makes data/icons).
  install(FILES data/cpushow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  # What software centres list of it (AppStream), by the launcher's name.
  install(FILES data/invalid.cpushow.cpushow.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT window)
  foreach(size 64 128 256)
    install(FILES data/icons/cpushow-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME cpushow.png COMPONENT window)
  endforeach()
  # For the package alone: lintian's word on the launcher's command.
  install(FILES data/lintian/cpushow-window DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT window EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal)
if(CPUSHOW_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_PACKAGE_NAME cpushow)
set(CPACK_PACKAGE_VENDOR "the cpushow authors")
set(CPACK_PACKAGE_CONTACT "cpushow maintainers <maintainers@cpushow.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The packages' binaries without their symbols and debug information; the
# build folder keeps them as built, for a debugger.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's dependencies come from its own binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME cpushow)
# --pixels draws with the VGA font too; only a suggestion, which apt does not
# install, since console-data asks a question about keymaps as it installs.
set(CPACK_DEBIAN_TERMINAL_PACKAGE_SUGGESTS console-data)
# The first line is the summary; CPack indents the rest as the control file wants.
string(CONCAT CPACK_COMPONENT_TERMINAL_DESCRIPTION
       "processor class and system version as a colour text show\n"
       "cpushow works out which class of x86 processor it runs on and which version\n"
       "of the operating system it runs under, and presents the answer on an 80x25\n"
       "colour text screen in four scenes, in any terminal. cpushow --report prints\n"
       "the answer as two plain lines. The cpushow-window package adds a window of\n"
       "its own, as the VGA showed it.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME cpushow-window)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION x11)
# The window's module is the program's own, of the same version; the VGA font
# it draws with is read from console-data at run time.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "cpushow (= ${PROJECT_VERSION}), console-data")
string(CONCAT CPACK_COMPONENT_WINDOW_DESCRIPTION
       "cpushow's show in a window of its own\n"
       "The window for cpushow: its 80x25 colour text screen as the VGA showed it,\n"
       "720x400 pixels in the VGA's own font with the border band around them,\n"
       "scaled to fit, with a desktop launcher. cpushow --window opens it.")
include(CPack)
