# What `cmake --install` puts beside the programs and manual pages (each
# folder installs its own), and the Debian package that `cpack -G DEB` makes
# from the same install rules.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/examples/cantilever.model
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quenmark)

# The package config of quenmark_model: Quenmark::model.
set(quenmark_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quenmark)
install(EXPORT QuenmarkTargets NAMESPACE Quenmark:: DESTINATION ${quenmark_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuenmarkConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuenmarkConfig.cmake
                              INSTALL_DESTINATION ${quenmark_cmake_dir})
# Before 1.0 a minor version may change the library's interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuenmarkConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuenmarkConfig.cmake
              ${PROJECT_BINARY_DIR}/QuenmarkConfigVersion.cmake
        DESTINATION ${quenmark_cmake_dir})

# One Debian package, quenmark_VERSION_ARCH.deb, installed under /usr; the
# dependencies are the packages of the shared libraries the programs link,
# found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenmark)
set(CPACK_PACKAGE_VENDOR "Quenmark")
set(CPACK_PACKAGE_CONTACT "Quenmark developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast viewer for finite-element meshes")
set(CPACK_PACKAGE_DESCRIPTION
    "quenmark shows a text model file (nodes, element arrays, a view block) in one\n"
    "OpenGL window: the displaced outer surface with its edges and the edges at rest.\n"
    "quenmark-view shows it in a window that the mouse turns, moves and zooms,\n"
    "quenmark-snapshot draws the same picture into a PNG file without a display,\n"
    "quenmark-import turns meshes that Gmsh reads into model files and quenmark-gen\n"
    "writes structured grids. The model library comes with its headers and a CMake\n"
    "package config.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds the project's own install rules (the unnamed component).
# The ParaView plugin and quenmark-import's VTK reader module install as
# components of their own and stay out: they would make the viewer's
# package depend on ParaView (the packaged quenmark-import reads legacy .vtk
# files through Gmsh and names the missing module for the other VTK files). The Python module,
# where it is built, is a package of its own, python3-quenmark, for
# Debian's Python 3 and NumPy.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME quenmark)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(QUENMARK_BUILD_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quenmark)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # the module is built for one minor version of Python
  math(EXPR quenmark_python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${quenmark_python_next}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-meshio)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "The Python module quenmark reads model files into NumPy arrays, writes them\nfrom arrays, draws quenmark-snapshot's picture of them into an array and\nregisters the format with meshio (import quenmark.meshio).")
endif()
include(CPack)
