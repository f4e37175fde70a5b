# The web page, built with emscripten (GLIMBY_WEB). Everything the page
# serves, and nothing else, goes to site/ in the build directory: the page,
# glimby-pixel.js and .wasm, the web app manifest, the icons and the service
# worker. The icons come from the native icon writer (GLIMBY_ICON_WRITER,
# which `make web` builds first), so they are the desktop's picture.
set(GLIMBY_ICON_WRITER "" CACHE FILEPATH "The native glimby-icon-writer, for the page's icons")
if(NOT EXISTS "${GLIMBY_ICON_WRITER}")
  message(FATAL_ERROR "GLIMBY_ICON_WRITER must name a native glimby-icon-writer (make web builds one)")
endif()
set(site_dir ${CMAKE_CURRENT_BINARY_DIR}/site)

add_executable(glimby-pixel host/web/main.cpp host/web/backend_web.cpp host/web/page_viewer.cpp)
target_link_libraries(glimby-pixel PRIVATE glimby_host_common)
glimby_headers(glimby-pixel PRIVATE host/web/backend_web.h host/web/page_viewer.h)
set_target_properties(glimby-pixel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site_dir})
target_link_options(glimby-pixel PRIVATE
  -sMODULARIZE -sEXPORT_NAME=createGlimby
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -sFORCE_FILESYSTEM
  -lidbfs.js)

set(site_files index.html page.js share.js viewer.js glimby-pixel.js glimby-pixel.wasm manifest.webmanifest)
foreach(page_file index.html page.js share.js viewer.js manifest.webmanifest)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/host/web/${page_file} ${site_dir}/${page_file} COPYONLY)
endforeach()

set(icon_outputs)
foreach(icon_size 32 192 512)
  math(EXPR icon_scale "${icon_size} / 16")
  set(icon_file ${site_dir}/icons/icon-${icon_size}.png)
  add_custom_command(OUTPUT ${icon_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}/icons
    COMMAND ${GLIMBY_ICON_WRITER} ${icon_file} ${icon_scale}
    DEPENDS ${GLIMBY_ICON_WRITER}
    VERBATIM)
  list(APPEND icon_outputs ${icon_file})
  list(APPEND site_files icons/icon-${icon_size}.png)
endforeach()

# The service worker caches the files above under a name made from their
# contents, so a browser that has the page picks up a new build exactly when
# one is served.
set(site_paths)
foreach(site_file ${site_files})
  list(APPEND site_paths ${site_dir}/${site_file})
endforeach()
add_custom_command(OUTPUT ${site_dir}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${site_dir} "-DSITE_FILES=${site_files}"
          -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/host/web/service-worker.js
          -DOUTPUT=${site_dir}/service-worker.js
          -P ${CMAKE_CURRENT_SOURCE_DIR}/host/web/service_worker.cmake
  DEPENDS glimby-pixel ${site_paths} ${icon_outputs}
          ${CMAKE_CURRENT_SOURCE_DIR}/host/web/service-worker.js
          ${CMAKE_CURRENT_SOURCE_DIR}/host/web/service_worker.cmake
  VERBATIM)
add_custom_target(glimby-site ALL DEPENDS ${site_dir}/service-worker.js)
