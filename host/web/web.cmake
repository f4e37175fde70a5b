# The web page, built with emscripten (GLIMBY_WEB): glimby-pixel.js and
# glimby-pixel.wasm beside the page that loads them, at the top of the build
# directory, ready to be served as it is.
add_executable(glimby-pixel host/web/main.cpp host/web/backend_web.cpp)
target_link_libraries(glimby-pixel PRIVATE glimby_host_common)
glimby_headers(glimby-pixel PRIVATE host/web/backend_web.h)
set_target_properties(glimby-pixel PROPERTIES SUFFIX ".js")
target_link_options(glimby-pixel PRIVATE
  # wait_vblank gives the browser its turn by unwinding the game's stack.
  -sASYNCIFY
  -sMODULARIZE -sEXPORT_NAME=createGlimby
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -sFORCE_FILESYSTEM
  -lidbfs.js)
foreach(page_file index.html page.js)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/host/web/${page_file} ${CMAKE_CURRENT_BINARY_DIR}/${page_file} COPYONLY)
endforeach()
