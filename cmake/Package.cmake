# The Debian package: `cpack --config build/CPackConfig.cmake -B DIR` (see scripts/package) packs what
# cmake/Install.cmake installs, under /usr, from the build tree as it is: no second build.
# Depends comes from the shared libraries the programs use (dpkg-shlibdeps), plus what Qt loads at
# run time. The maintainer scripts only make the units' system user and tell systemd.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME viridex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop program and tools for the VRX-30C plant gas-exchange instrument")
set(CPACK_PACKAGE_DESCRIPTION "Viridex sets up the measurement project of a VRX-30C field instrument, brings
its records safely to the PC, watches it live, and tables, exports and plots
the results. The package holds the desktop program viridex, the command-line
tool vrxtool with systemd units for unattended collection, and vrx-sim, an
instrument simulator.")
set(VIRIDEX_PACKAGE_CONTACT "Viridex maintainers <maintainers@users.noreply.c-seed-b5b54a3f.example>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VIRIDEX_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt or started by it, so no shared-library dependency shows them: the Wayland window
# system (else X11, whose plugin comes with Qt's GUI library) and the opener of the help page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/data/debian/postinst ${CMAKE_SOURCE_DIR}/data/debian/prerm ${CMAKE_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
