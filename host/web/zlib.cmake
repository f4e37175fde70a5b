# zlib for the page, which reads share links as the native program does:
# Debian's zlib source, the very version of Debian's zlib1g, built into the
# wasm. Emscripten's own zlib port would come from a server the build may
# not reach; this tarball comes from Debian's archive, is checked against
# the sha256 of its signed .dsc, and is kept in the user's cache
# ($XDG_CACHE_HOME, or ~/.cache) from the first build on.
enable_language(C)
set(zlib_name zlib_1.2.13.dfsg.orig.tar.bz2)
set(zlib_url http://deb.debian.org/debian/pool/main/z/zlib/${zlib_name})
set(zlib_sha256 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1)
if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(zlib_cache "$ENV{XDG_CACHE_HOME}/glimby-pixel")
elseif(IS_ABSOLUTE "$ENV{HOME}")
  set(zlib_cache "$ENV{HOME}/.cache/glimby-pixel")
else()
  set(zlib_cache "${CMAKE_BINARY_DIR}")
endif()
set(zlib_tarball "${zlib_cache}/${zlib_name}")

set(zlib_sum "")
if(EXISTS "${zlib_tarball}")
  file(SHA256 "${zlib_tarball}" zlib_sum)
endif()
if(NOT zlib_sum STREQUAL zlib_sha256)
  message(STATUS "Downloading Debian's zlib source: ${zlib_url}")
  # Under a name of this build's own, then renamed: builds side by side
  # never see half a file.
  string(SHA256 zlib_part "${CMAKE_BINARY_DIR}")
  set(zlib_part "${zlib_tarball}.part-${zlib_part}")
  file(MAKE_DIRECTORY "${zlib_cache}")
  file(DOWNLOAD "${zlib_url}" "${zlib_part}" STATUS zlib_status)
  list(GET zlib_status 0 zlib_failed)
  set(zlib_sum "")
  if(NOT zlib_failed)
    file(SHA256 "${zlib_part}" zlib_sum)
  endif()
  if(NOT zlib_sum STREQUAL zlib_sha256)
    file(REMOVE "${zlib_part}")
    if(zlib_failed)
      list(GET zlib_status 1 zlib_why)
      set(zlib_why "it could not be downloaded (${zlib_why})")
    else()
      set(zlib_why "what was downloaded has the sha256 ${zlib_sum}")
    endif()
    message(FATAL_ERROR "The page needs Debian's zlib source, ${zlib_url} with the sha256 ${zlib_sha256}, "
                        "and ${zlib_why}. Put that file at ${zlib_tarball} and build again.")
  endif()
  file(RENAME "${zlib_part}" "${zlib_tarball}")
endif()

# Only what inflate and deflate need; the program sees zlib.h and zconf.h.
set(zlib_dir ${CMAKE_BINARY_DIR}/zlib)
set(zlib_source ${zlib_dir}/zlib-1.2.13.dfsg)
set(zlib_files adler32.c crc32.c deflate.c inflate.c inffast.c inftrees.c trees.c zutil.c)
if(NOT EXISTS ${zlib_dir}/include/zlib.h)
  file(REMOVE_RECURSE ${zlib_dir})
  file(ARCHIVE_EXTRACT INPUT "${zlib_tarball}" DESTINATION ${zlib_dir})
  file(COPY ${zlib_source}/zlib.h ${zlib_source}/zconf.h DESTINATION ${zlib_dir}/include)
endif()
list(TRANSFORM zlib_files PREPEND ${zlib_source}/)
add_library(glimby_zlib STATIC ${zlib_files})
target_include_directories(glimby_zlib PRIVATE ${zlib_source})
target_include_directories(glimby_zlib SYSTEM INTERFACE ${zlib_dir}/include)
# Its code, not ours: no warnings of ours apply to it.
target_compile_options(glimby_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS glimby_zlib)
