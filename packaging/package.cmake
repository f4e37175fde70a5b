# Installation of the desktop program and its Debian package (CPack).
#
# `cmake --install build --prefix ~/.local` installs for one user, the program
# in bin/. `make package` configures a tree of its own with the program in
# games/ and /usr as the prefix, the way Debian installs games, and runs
# cpack there. Both install the same files: the program, its menu entry and
# icons, the AppStream metadata, the manual page, the copyright file and the
# changelog.

# The version is project()'s alone: --version prints it, and the package and
# its metadata carry it.
if(GLIMBY_WEB)
  return()
endif()
target_compile_definitions(glimby_native PRIVATE GLIMBY_VERSION="${PROJECT_VERSION}")
if(TARGET glimby_program)
  target_compile_definitions(glimby_program PRIVATE GLIMBY_VERSION="${PROJECT_VERSION}")
endif()

include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(GLIMBY_SCDOC scdoc REQUIRED)

# The project has no mail address of its own yet; the reserved example.org
# stands in for it until it has one.
set(glimby_maintainer "The Glimby Pixel developers <glimby-pixel@example.org>")
set(glimby_metainfo_id io.github.glimbypixel.glimby_pixel)
set(glimby_packaging_in ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(glimby_packaging_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The manual page, from scdoc to roff, compressed as Debian wants it (no name
# or time stamp in the gzip header).
configure_file(${glimby_packaging_in}/glimby-pixel.6.scd ${glimby_packaging_out}/glimby-pixel.6.scd @ONLY)
add_custom_command(OUTPUT ${glimby_packaging_out}/glimby-pixel.6.gz
  COMMAND sh -c "'${GLIMBY_SCDOC}' < glimby-pixel.6.scd > glimby-pixel.6"
  COMMAND gzip -9nf glimby-pixel.6
  WORKING_DIRECTORY ${glimby_packaging_out}
  DEPENDS ${glimby_packaging_out}/glimby-pixel.6.scd
  VERBATIM)

# The package's changelog and the metadata's release notes come from
# CHANGELOG.md, whose newest entry must be this version.
set(glimby_changelog_tool ${Python3_EXECUTABLE} ${glimby_packaging_in}/changelog.py)
add_custom_command(OUTPUT ${glimby_packaging_out}/changelog.gz
  COMMAND ${glimby_changelog_tool} debian ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION}
    ${glimby_maintainer} ${glimby_packaging_out}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${glimby_packaging_in}/changelog.py
  VERBATIM)
set(glimby_metainfo ${glimby_packaging_out}/${glimby_metainfo_id}.metainfo.xml)
add_custom_command(OUTPUT ${glimby_metainfo}
  COMMAND ${glimby_changelog_tool} metainfo ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION}
    ${glimby_packaging_in}/description.txt ${glimby_packaging_in}/${glimby_metainfo_id}.metainfo.xml.in
    ${glimby_metainfo}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${glimby_packaging_in}/changelog.py
    ${glimby_packaging_in}/description.txt ${glimby_packaging_in}/${glimby_metainfo_id}.metainfo.xml.in
  VERBATIM)
add_custom_target(glimby-package-files ALL DEPENDS
  ${glimby_packaging_out}/glimby-pixel.6.gz ${glimby_packaging_out}/changelog.gz ${glimby_metainfo})

install(TARGETS glimby-pixel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(module glimby-pixel-window glimby-pixel-submit)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${glimby_module_dir})
  endif()
endforeach()
install(FILES ${glimby_packaging_out}/glimby-pixel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${glimby_packaging_in}/copyright ${glimby_packaging_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimby-pixel)
# The menu entry, its icons and the metadata are the desktop program's; a
# headless runner is no desktop program and has no package of its own.
if(NOT GLIMBY_WINDOW)
  return()
endif()
install(FILES data/glimby-pixel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon writer puts each size in icons/SIZE/.
foreach(icon_file IN LISTS icon_files)
  get_filename_component(icon_dir ${icon_file} DIRECTORY)
  get_filename_component(icon_size ${icon_dir} NAME)
  install(FILES ${icon_file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}x${icon_size}/apps)
endforeach()
install(FILES ${glimby_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package, made only in the tree that `make package` configures:
# the others install the program in bin/, where Debian puts no game.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "games")
  return()
endif()
# Stripped, its dependencies found by dpkg-shlibdeps from the libraries the
# program links.
set(CPACK_GENERATOR DEB)
# The game's files only: the server's are a package of their own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_NAME glimby-pixel)
set(CPACK_PACKAGE_VENDOR "The Glimby Pixel developers")
set(CPACK_PACKAGE_CONTACT ${glimby_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: flap a little square through the gaps of pipes")
file(READ ${glimby_packaging_in}/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
