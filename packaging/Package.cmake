# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules (tools/package.sh builds it into dist/).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorandel)
set(CPACK_PACKAGE_VENDOR "Dastmoor")
set(CPACK_PACKAGE_CONTACT "Dastmoor <quorandel@dastmoor.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch folders and run a command for every new or changed file")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorandel lives in the notification area and watches folders. For every new or\n"
    "changed file that matches a mask (photos arriving, downloads, scans, build\n"
    "drops) it runs a command: once per file, or once for the whole batch. It also\n"
    "runs without windows, as a service of the user's session.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.dastmoor.com/quorandel/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install rules write installed paths into the manual page and the user unit: they must see the
# package's prefix, not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries from dpkg-shlibdeps; Qt's platform plugins are not linked, yet the windows need the X11
# one, and the Wayland one where the desktop has no X11; Qt's own translations of its buttons and boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The programs the editor's ready-made commands name (shell/ExamplesMenu.cpp) besides those every system
# has (sh, chmod): xdg-mime, gtk-launch and a terminal.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils, libgtk-3-bin, x-terminal-emulator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian wants of every package: its copyright and its changelog.
set(quorandel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quorandel)
set(quorandel_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${quorandel_changelog}
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${quorandel_changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(quorandel_changelog ALL DEPENDS ${quorandel_changelog})
install(FILES packaging/copyright ${quorandel_changelog} DESTINATION ${quorandel_doc_dir})

include(CPack)
