# Install rules: where each kind of file goes is GNUInstallDirs' layout
# under CMAKE_INSTALL_PREFIX (and DESTDIR): programs in bin/, manual pages
# in share/man/man1/, documents in share/doc/big5vga/, and drive C: with
# the font files in share/big5vga/c/, which the stand-in machine finds
# from the executable's own place (bin/../share/big5vga/c).

# big5vga_install_program(TARGET [HELP])
# Installs the program TARGET into bin/ with its manual page, built by
# man/ from man/TARGET.1.scd. HELP: the program answers --help, and a test
# checks that its page names every option the help lists.
function(big5vga_install_program target)
  cmake_parse_arguments(P "HELP" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY BIG5VGA_PROGRAMS ${target})
  if(P_HELP)
    set_property(GLOBAL APPEND PROPERTY BIG5VGA_PROGRAMS_WITH_HELP ${target})
  endif()
endfunction()

# big5vga_install_fonts()
# Builds the eight font files with big5vga-mkfont from the fonts installed
# on the build machine into build/share/big5vga/c/et3/ (its summary in
# build/CMakeFiles/big5vga_fonts.log), and installs them into
# share/big5vga/c/et3/. The tool names the files; what it wrote is what is
# installed.
function(big5vga_install_fonts)
  set(fonts ${CMAKE_BINARY_DIR}/share/big5vga/c/et3)
  set(stamp ${CMAKE_BINARY_DIR}/CMakeFiles/big5vga_fonts.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMKFONT=$<TARGET_FILE:big5vga-mkfont> -DFONTS=${fonts}
      -DLOG=${CMAKE_BINARY_DIR}/CMakeFiles/big5vga_fonts.log -P ${PROJECT_SOURCE_DIR}/cmake/mkfonts.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS big5vga-mkfont ${PROJECT_SOURCE_DIR}/cmake/mkfonts.cmake
    COMMENT "Building the font files into share/big5vga/c/et3"
    VERBATIM)
  add_custom_target(big5vga_fonts ALL DEPENDS ${stamp})
  install(DIRECTORY ${fonts}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/big5vga/c/et3)
endfunction()

# big5vga_install_documents()
# The README and its pages (docs/), the licence notices and the changelog,
# in share/doc/big5vga/.
# The notices are one machine-readable Debian copyright file: the
# project's LICENSE and the licences of the fonts whose glyphs the font
# files hold. The changelog, in Debian's format, must have an entry for
# the project's version.
function(big5vga_install_documents)
  set(package ${PROJECT_SOURCE_DIR}/cmake/package)

  # A licence text in a copyright file: each line indented by one space,
  # an empty line written as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(STRIP "${licence}" licence)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence " ${licence}")
  set(BIG5VGA_LICENCE_TEXT "${licence}")
  configure_file(${package}/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

  file(STRINGS ${package}/changelog first LIMIT_COUNT 1)
  if(NOT first MATCHES "^big5vga \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/package/changelog: its first entry is not for version ${PROJECT_VERSION}: ${first}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${package}/changelog)
  find_program(BIG5VGA_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${BIG5VGA_GZIP} -DINPUT=${package}/changelog
      -DOUTPUT=${CMAKE_BINARY_DIR}/doc/changelog.gz -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${package}/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    VERBATIM)
  add_custom_target(big5vga_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)

  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The pages the README links to, where its links find them.
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
endfunction()
