# The Debian package, made by CPack's DEB generator from the install rules
# (scripts/package runs it): one binary package, big5vga, installed under
# /usr, its Depends found by dpkg-shlibdeps from what the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME big5vga)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "the big5vga maintainers <maintainers@users.noreply.c-seed-616cbf36.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Big5 Chinese text on a VGA screen, as a DOS demonstration drew it")
set(CPACK_PACKAGE_DESCRIPTION [=[
big5vga shows Big5 Chinese text on a 640x480 16-colour VGA screen, drawn
glyph by glyph from eight bitmap font files, as a small DOS demonstration
of that era did: four screens of a Big5 sample string and an English line
in the sixteen colours, with a 24-dot and a 15-dot font set. It runs in a
window, or headless with PNG snapshots of every screen.

The package also holds big5vga-mkfont, which builds the font files from
installed fonts (the package's own were built from AR PL UMing and
Terminus); big5vga-type, which draws any Big5 or UTF-8 text file, or BBS
art in ANSI colours, with the same fonts and writers and saves the screen
as PNG; big5vga-export, which writes font files of this format as BDF
fonts and a preview sheet; and big5vga-term, a terminal that runs a
command (ssh or telnet to a Big5 BBS, a shell) in an 80x24 pseudo-terminal
and draws its screen with the same fonts in a window.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded when the window opens, not linked, so dpkg-shlibdeps cannot
# see it; the window needs 2.26 (SDL_GetWindowSizeInPixels).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.26)")
# big5vga-mkfont draws the font files from these fonts (its defaults, and
# the fallbacks for the Big5-UAO codes UMing lacks); big5vga-export --otb
# runs fonttosfnt.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming, fonts-terminus-otb, fonts-droid-fallback, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xfonts-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
