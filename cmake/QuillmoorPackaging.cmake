# Installs the program where a Linux desktop looks for it (binary, menu entry, icons, AppStream
# metainfo) and describes the .deb that `cpack -G DEB` makes of it.
#
# Every install rule of the program is in the component "quillmoor" and the .deb is made of that
# component alone, so nothing that a dependency's own install rules would add can reach the package.
# (A JUCE source tree is added with EXCLUDE_FROM_ALL, which already keeps its rules out of
# `cmake --install`; Debian's JUCE package adds none.)

include (GNUInstallDirs)

# Reverse DNS of the maker's domain, quillmoor.example: names the desktop entry, the icon and the metainfo.
set (QUILLMOOR_APP_ID "example.quillmoor.Installer")
set (QUILLMOOR_INSTALL_COMPONENT quillmoor)

install (TARGETS quillmoor-installer quillmoor-catalogue-check
         RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# The name in the menu entry and the metainfo, and the metainfo's release, follow project().
configure_file ("packaging/linux/${QUILLMOOR_APP_ID}.desktop.in"
                "${PROJECT_BINARY_DIR}/packaging/${QUILLMOOR_APP_ID}.desktop" @ONLY)
install (FILES "${PROJECT_BINARY_DIR}/packaging/${QUILLMOOR_APP_ID}.desktop"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# The home page in the metainfo follows the address the program itself opens.
configure_file ("packaging/linux/${QUILLMOOR_APP_ID}.metainfo.xml.in"
                "${PROJECT_BINARY_DIR}/packaging/${QUILLMOOR_APP_ID}.metainfo.xml" @ONLY)
install (FILES "${PROJECT_BINARY_DIR}/packaging/${QUILLMOOR_APP_ID}.metainfo.xml"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# The icons are committed, drawn by resources/make-icons.sh; the theme finds them by the app id.
foreach (size 16 24 32 48 64 128 256 512)
    install (FILES "resources/icons/quillmoor-icon-${size}.png"
             DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
             RENAME "${QUILLMOOR_APP_ID}.png"
             COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})
endforeach()

install (FILES "resources/icons/quillmoor-icon.svg"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
         RENAME "${QUILLMOOR_APP_ID}.svg"
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# The manual pages, gzipped as Debian keeps them: the program's is written by hand in
# packaging/man, the checker's made from its --help text in its source (with this build's catalogue
# address), so that the two cannot drift apart.
find_package (Python3 REQUIRED COMPONENTS Interpreter)
set (QUILLMOOR_MAN_PAGES
     "${PROJECT_BINARY_DIR}/packaging/man/quillmoor-installer.1.gz"
     "${PROJECT_BINARY_DIR}/packaging/man/quillmoor-catalogue-check.1.gz")
add_custom_command (OUTPUT ${QUILLMOOR_MAN_PAGES}
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/man/make-man-pages.py"
            "${PROJECT_BINARY_DIR}/packaging/man" "${PROJECT_VERSION}" "${QUILLMOOR_HOME_URL}"
            "${QUILLMOOR_CATALOGUE_URL}" "${PROJECT_SOURCE_DIR}/source/app/CatalogueCheckMain.cpp"
    DEPENDS packaging/man/make-man-pages.py packaging/man/quillmoor-installer.1 source/app/CatalogueCheckMain.cpp
    COMMENT "Making the manual pages"
    VERBATIM)
add_custom_target (quillmoor_man_pages ALL DEPENDS ${QUILLMOOR_MAN_PAGES})

# The checker's tests install the programs with cmake --install, manual pages included.
if (TARGET quillmoor_catalogue_tests)
    add_dependencies (quillmoor_catalogue_tests quillmoor_man_pages)
endif()
install (FILES ${QUILLMOOR_MAN_PAGES}
         DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# The licence, where a Debian system keeps each package's.
install (FILES LICENSE
         DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quillmoor-installer"
         RENAME copyright
         COMPONENT ${QUILLMOOR_INSTALL_COMPONENT})

# --- The .deb ---------------------------------------------------------------------------------------

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME quillmoor-installer)
set (CPACK_PACKAGE_VENDOR "Quillmoor")
set (CPACK_PACKAGE_CONTACT "Quillmoor <packages@quillmoor.example>")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of Quillmoor's audio plug-ins")
set (CPACK_PACKAGE_DESCRIPTION
     "Quillmoor Installer shows Quillmoor's current catalogue of audio plug-ins
with its news banners, and opens a plug-in's product page or download address
in the web browser. It fetches the catalogue and its pictures from Quillmoor's
web site at start. quillmoor-catalogue-check, installed with it, tells
the maker what the storefront will make of a catalogue before it is published.")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES ON)

# Only the program's own component, packed as one plain package without a component suffix.
set (CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${QUILLMOOR_INSTALL_COMPONENT};/")

# quillmoor-installer_1.0.0_amd64.deb
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLMOOR_HOME_URL}")

# dpkg-shlibdeps finds what the binary links (libc, libstdc++, curl, freetype, libX11 for the
# window's size rules, giflib, libpng and libjpeg for the picture decoder, ...), each with the
# version it needs; a package named here as well would be listed twice. Named here is what JUCE
# opens by name at run time: the other X11 libraries of its window system, xdg-open that opens
# links and the certificate store curl checks the catalogue's https address against.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS
     "libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, xdg-utils, ca-certificates")
# JUCE draws text in a font it picks itself from the installed ones; DejaVu is among its choices.
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

include (CPack)
