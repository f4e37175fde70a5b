# The web page, built with emscripten (GLIMBY_WEB). Everything the page
# serves, and nothing else, goes to site/ in the build directory: the page,
# glimby-pixel.js and .wasm, the web app manifest, the icons and the service
# worker. The icons come from the native icon writer (GLIMBY_ICON_WRITER,
# which `make web` builds first), so they are the desktop's picture.
set(GLIMBY_ICON_WRITER "" CACHE FILEPATH "The native glimby-icon-writer, for the page's icons")
if(NOT EXISTS "${GLIMBY_ICON_WRITER}")
  message(FATAL_ERROR "GLIMBY_ICON_WRITER must name a native glimby-icon-writer (make web builds one)")
endif()
set(GLIMBY_NATIVE_PROGRAM "" CACHE FILEPATH "The native glimby-pixel, for the manifest's screenshot")
if(NOT EXISTS "${GLIMBY_NATIVE_PROGRAM}")
  message(FATAL_ERROR "GLIMBY_NATIVE_PROGRAM must name a native glimby-pixel (make web builds one)")
endif()
set(site_dir ${CMAKE_CURRENT_BINARY_DIR}/site)

add_executable(glimby-pixel host/web/main.cpp host/web/backend_web.cpp host/web/page_viewer.cpp host/web/page_actions.cpp)
target_link_libraries(glimby-pixel PRIVATE glimby_host_common)
glimby_headers(glimby-pixel PRIVATE host/web/backend_web.h host/web/page_viewer.h host/web/page_actions.h)
set_target_properties(glimby-pixel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site_dir})
# The memory grows as it must: a share link's run inflates in it, up to its
# 64 MB, and is refused there rather than failing for want of room.
target_link_options(glimby-pixel PRIVATE
  -sMODULARIZE -sEXPORT_NAME=createGlimby
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString
  -sFORCE_FILESYSTEM)

set(page_files index.html manifest.webmanifest page/main.js page/ui.js page/screens.js page/input.js page/tools.js
    page/card.js page/one_tab.js page/updates.js page/share.js page/viewer.js page/scores.js)
set(site_files ${page_files} glimby-pixel.js glimby-pixel.wasm)
foreach(page_file ${page_files})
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
# The maskable icon: the picture inside the middle of a larger square, its
# edges carried out to the sides, so a launcher's mask cuts only sky and
# grass.
set(maskable_icon ${site_dir}/icons/icon-maskable-480.png)
add_custom_command(OUTPUT ${maskable_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}/icons
  COMMAND ${GLIMBY_ICON_WRITER} ${maskable_icon} 20 4
  DEPENDS ${GLIMBY_ICON_WRITER}
  VERBATIM)
list(APPEND icon_outputs ${maskable_icon})
list(APPEND site_files icons/icon-maskable-480.png)
# The manifest's screenshot: a frame of a short flight, as the native
# headless runner dumps it (on an empty card, as a replay runs in the page).
set(screenshot_work ${CMAKE_CURRENT_BINARY_DIR}/screenshot)
set(screenshot ${site_dir}/icons/screenshot-flight.png)
add_custom_command(OUTPUT ${screenshot}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${screenshot_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${screenshot_work}/card ${site_dir}/icons
  COMMAND ${GLIMBY_NATIVE_PROGRAM} --headless --replay ${CMAKE_CURRENT_SOURCE_DIR}/host/web/screenshot.replay
          --sd ${screenshot_work}/card --dump-frames 125 --dump-dir ${screenshot_work}
  COMMAND ${CMAKE_COMMAND} -E copy ${screenshot_work}/top-000125.png ${screenshot}
  DEPENDS ${GLIMBY_NATIVE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/host/web/screenshot.replay
  VERBATIM)
list(APPEND icon_outputs ${screenshot})
list(APPEND site_files icons/screenshot-flight.png)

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
