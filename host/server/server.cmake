# host/server/: the leaderboard, glimby-pixel-server, beside the hosts. It
# uses host/common and plays the game only as a host::Run (run.h);
# nothing else links it. Its worker, glimby-pixel-verify, plays one run a
# process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
include(GNUInstallDirs)

add_library(glimby_server STATIC
  host/server/replay_check.cpp
  host/server/clock_rule.cpp
  host/server/verdict.cpp
  host/server/worker_pool.cpp
  host/server/tickets.cpp
  host/server/player_name.cpp
  host/server/rate_limit.cpp
  host/server/store.cpp
  host/server/store_sqlite.cpp
  host/server/store_postgres.cpp
  host/server/server_options.cpp
  host/server/server_log.cpp
  host/server/api.cpp)
glimby_headers(glimby_server
  PUBLIC host/server/run_record.h host/server/replay_check.h host/server/clock_rule.h host/server/verdict.h
         host/server/worker_pool.h host/server/tickets.h host/server/player_name.h host/server/rate_limit.h
         host/server/store.h host/server/server_options.h host/server/server_log.h host/server/api.h
  PRIVATE host/server/store_schema.h)
target_link_libraries(glimby_server
  PUBLIC glimby_host_common PkgConfig::HTTPLIB PkgConfig::SODIUM nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::PQXX SQLite::SQLite3)

set(glimby_verify_installed ${CMAKE_INSTALL_FULL_LIBEXECDIR}/glimby-pixel-server/glimby-pixel-verify)
add_executable(glimby-pixel-verify host/server/verify_main.cpp)
target_link_libraries(glimby-pixel-verify PRIVATE glimby_server)
add_executable(glimby-pixel-server host/server/server_main.cpp)
target_link_libraries(glimby-pixel-server PRIVATE glimby_server)
target_compile_definitions(glimby-pixel-server PRIVATE GLIMBY_VERIFY_INSTALLED="${glimby_verify_installed}")
add_dependencies(glimby-pixel-server glimby-pixel-verify)

# Installed as the glimby-pixel-server package's files (its own component,
# so that the game's package does not take them): the server, its worker in
# the library directory, the service, the manual page and the documents.
find_program(GLIMBY_SCDOC_SERVER scdoc REQUIRED)
set(server_packaging ${CMAKE_CURRENT_BINARY_DIR}/packaging-server)
file(MAKE_DIRECTORY ${server_packaging})
add_custom_command(OUTPUT ${server_packaging}/glimby-pixel-server.8.gz
  COMMAND sh -c "'${GLIMBY_SCDOC_SERVER}' < '${CMAKE_CURRENT_SOURCE_DIR}/packaging/glimby-pixel-server.8.scd' > glimby-pixel-server.8"
  COMMAND gzip -9nf glimby-pixel-server.8
  WORKING_DIRECTORY ${server_packaging}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/glimby-pixel-server.8.scd
  VERBATIM)
# The project's changelog, under this package's name.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${server_packaging}/changelog.gz
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.py debian
    ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION}
    "The Glimby Pixel developers <glimby-pixel@example.org>" ${server_packaging}/game-changelog.gz
  COMMAND sh -c "gzip -dc game-changelog.gz | sed 's/^glimby-pixel (/glimby-pixel-server (/' | gzip -9n > changelog.gz"
  WORKING_DIRECTORY ${server_packaging}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.py
  VERBATIM)
add_custom_target(glimby-server-manual ALL
  DEPENDS ${server_packaging}/glimby-pixel-server.8.gz ${server_packaging}/changelog.gz)
install(TARGETS glimby-pixel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(TARGETS glimby-pixel-verify RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/glimby-pixel-server COMPONENT server)
install(FILES packaging/glimby-pixel-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${server_packaging}/glimby-pixel-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
install(FILES packaging/copyright docs/server.md ${server_packaging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimby-pixel-server
  COMPONENT server)

# The page it serves by default, when the tree is given one (make
# server-package builds it first).
set(GLIMBY_SERVER_SITE "" CACHE PATH "The built page (build-web/site) for the server's package")
if(GLIMBY_SERVER_SITE)
  install(DIRECTORY ${GLIMBY_SERVER_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/glimby-pixel-server/site COMPONENT server)
endif()

# The Debian package glimby-pixel-server, made only in the tree that `make
# server-package` configures: that component alone.
option(GLIMBY_SERVER_PACKAGE "Make the glimby-pixel-server Debian package (make server-package)" OFF)
if(GLIMBY_SERVER_PACKAGE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL server)
  set(CPACK_PACKAGE_NAME glimby-pixel-server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME glimby-pixel-server)
  set(CPACK_PACKAGE_VENDOR "The Glimby Pixel developers")
  set(CPACK_PACKAGE_CONTACT "The Glimby Pixel developers <glimby-pixel@example.org>")
  set(CPACK_COMPONENT_SERVER_DESCRIPTION "leaderboard for Glimby Pixel that replays every run it ranks
glimby-pixel-server keeps a table of scores that anyone can check: every
entry is a run of Glimby Pixel that the server has played through itself,
in a worker process of its own, and anyone can watch it in the page's
viewer. It serves the page and a JSON API, on SQLite or PostgreSQL.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endif()
