# Installing the demo, and its Debian package.
#
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake      (in the build directory: cpack)
#
# The demo reads its files from the current directory, so what is installed
# is a launcher, bin/amber-horizon, that prepares a run directory of the
# user's own from the installed files and starts the program there:
#
#   bin/amber-horizon                      the launcher (POSIX sh)
#   libexec/amber-horizon/amber-horizon    the program
#   libexec/amber-horizon/orbix.dat        its picture viewer (pictures built in)
#   share/amber-horizon/                   its data files, the command
#                                          interpreter COMMAND
#   share/man/man6/amber-horizon.6.gz      the manual, made from --help
#   share/doc/amber-horizon/copyright      the terms of what it is made of
include_guard(GLOBAL)
include(GNUInstallDirs)

set(AMBER_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/amber-horizon)
set(AMBER_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/amber-horizon)

# The launcher finds the rest from where it lies, so the tree can be moved.
file(RELATIVE_PATH LAUNCHER_TO_LIBEXEC /${CMAKE_INSTALL_BINDIR} /${AMBER_LIBEXEC_DIR})
file(RELATIVE_PATH LAUNCHER_TO_DATA /${CMAKE_INSTALL_BINDIR} /${AMBER_SHARE_DIR})
# It makes the output options' file names absolute with the same code as
# scripts/play.sh, copied in.
set(amber_output_paths ${CMAKE_CURRENT_LIST_DIR}/output_paths.sh)
file(READ ${amber_output_paths} AMBER_OUTPUT_PATHS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${amber_output_paths})
configure_file(${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in ${CMAKE_BINARY_DIR}/launcher/amber-horizon @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/amber-horizon DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS amber-horizon RUNTIME DESTINATION ${AMBER_LIBEXEC_DIR})
if(TARGET orbix-viewer)
  install(PROGRAMS $<TARGET_FILE:orbix-viewer> DESTINATION ${AMBER_LIBEXEC_DIR} RENAME orbix.dat)
endif()
# Stripped like the program when the install strips (cmake --install
# --strip, and the Debian package): install(TARGETS) alone would do that, and
# it cannot take the viewer's other name.
if(TARGET orbix-viewer AND CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${AMBER_LIBEXEC_DIR}/orbix.dat\"
                      RESULT_VARIABLE amber_strip_result)
      if(NOT amber_strip_result EQUAL 0)
        message(FATAL_ERROR \"Could not strip orbix.dat\")
      endif()
    endif()")
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/command.sh DESTINATION ${AMBER_SHARE_DIR} RENAME COMMAND)
# What the package is made of and under which terms (Debian's machine-readable
# copyright format), where Debian keeps it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/amber-horizon)
# Whatever the build generates for the data directory (the instrument file
# DOCGUTFZ.SBI, ...).
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${AMBER_SHARE_DIR})

# The manual page, from the program's --help.
set(AMBER_MAN_PAGE ${CMAKE_BINARY_DIR}/man/amber-horizon.6)
find_program(AMBER_GZIP gzip)
if(AMBER_GZIP)
  set(amber_man_file ${AMBER_MAN_PAGE}.gz)
  set(amber_compress COMMAND ${AMBER_GZIP} -9nf ${AMBER_MAN_PAGE})
else()
  set(amber_man_file ${AMBER_MAN_PAGE})
  set(amber_compress "")
endif()
add_custom_command(
  OUTPUT ${amber_man_file}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:amber-horizon> -DOUTPUT=${AMBER_MAN_PAGE}
          -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  ${amber_compress}
  DEPENDS amber-horizon ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  COMMENT "Writing the manual page amber-horizon(6)"
  VERBATIM)
add_custom_target(man-page ALL DEPENDS ${amber_man_file})
install(FILES ${amber_man_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package: what the program links against (as dpkg-shlibdeps
# finds it, when there), ffmpeg for recording.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME amber-horizon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Amber Horizon III re-creation")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s PC demo Amber Horizon III by Kalvex, on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A faithful re-creation of the demo Amber Horizon III by Kalvex on an emulated\nPC of the time: virtual clock, VGA adapter, OPL2 FM chip, DOS-like runtime.\nIt plays in a window with sound, or renders headless to a video file.")
set(AMBER_PACKAGE_CONTACT "Amber Horizon maintainers <amber-horizon@localhost>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${AMBER_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
find_program(AMBER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(AMBER_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libsdl2-2.0-0, libadplug-2.3.3-0, libpng16-16")
endif()
include(CPack)
