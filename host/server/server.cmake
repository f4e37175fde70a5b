# host/server/: the leaderboard, glimby-pixel-server, beside the hosts. It
# uses host/common and reaches the game through its frame function only;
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
