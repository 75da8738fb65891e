# The Debian package (scripts/package): the programs, the menu entry, icons and metainfo installed by
# the subdirectories, plus the examples and the documentation; cpack -G DEB makes
# voltwick_<version>_amd64.deb from what `cmake --install` puts under /usr.
include(GNUInstallDirs)

install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/voltwick/examples FILES_MATCHING PATTERN "*.json")

set(VOLTWICK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/voltwick)
install(FILES README.md cmake/debian/copyright DESTINATION ${VOLTWICK_DOC_DIR})
# Debian keeps a package's change log compressed, without a time stamp inside (changelog.gz: the
# version has no Debian revision, which makes this a native package).
find_program(VOLTWICK_GZIP gzip)
if(VOLTWICK_GZIP)
  configure_file(cmake/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
  execute_process(COMMAND ${VOLTWICK_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
                  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${VOLTWICK_DOC_DIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voltwick)
set(CPACK_PACKAGE_VENDOR kestrelby)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "circuit simulator and ESP32 code sandbox for learners")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Voltwick lets learners drop parts on a grid and wire them together. A DC
solver gives node voltages and branch currents, LEDs glow, motors turn, and
parts driven outside their rated range break. An ESP32 board runs an
Arduino-style sketch against the live circuit.

The package holds the window (voltwick), its local assistant service
(voltwick-assistant), the command-line tool voltwick-sim and example circuits.")
set(CPACK_DEBIAN_PACKAGE_NAME voltwick)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Voltwick maintainers <maintainers@voltwick.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; Qt's platform plugins and the faces the canvas and the
# window draw with are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fontconfig, fonts-dejavu-core, fonts-noto-core, fonts-noto-color-emoji")
include(CPack)
