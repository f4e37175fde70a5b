# The layer rule, host -> game -> platform, checked in every native build
# on what the compiler and the linker actually see (tools/check_layers.py):
# a source that reaches a header around its include directories, or a game
# or platform object that calls the host or SDL, fails the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(layer_libraries glimby_platform glimby_game glimby_host_files glimby_host_input glimby_host_output
    glimby_host_replay glimby_host_run)
foreach(library glimby_desktop glimby_native glimby_program glimby_server)
  if(TARGET ${library})
    list(APPEND layer_libraries ${library})
  endif()
endforeach()

set(layer_lib_args)
set(layer_archives)
foreach(library ${layer_libraries})
  list(APPEND layer_lib_args --lib ${library}
       "$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,|>"
       "$<JOIN:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,|>"
       "$<JOIN:$<TARGET_PROPERTY:${library},SOURCES>,|>")
  list(APPEND layer_archives $<TARGET_FILE:${library}>)
endforeach()

# The server stands beside the hosts: none of them calls it, and it calls
# no window.
set(layer_server_checks)
if(TARGET glimby_server)
  set(layer_hosts)
  foreach(library glimby_host_files glimby_host_input glimby_host_output glimby_host_replay glimby_host_run)
    list(APPEND layer_hosts $<TARGET_FILE:${library}>)
  endforeach()
  foreach(library glimby_desktop glimby_native glimby_program)
    if(TARGET ${library})
      list(APPEND layer_hosts $<TARGET_FILE:${library}>)
    endif()
  endforeach()
  set(layer_server_checks
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_layers.py symbols --nm ${CMAKE_NM}
            --forbid host::server:: ${layer_hosts}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_layers.py symbols --nm ${CMAKE_NM}
            --forbid SDL_ --forbid _SDL $<TARGET_FILE:glimby_server>)
endif()

set(layer_stamp ${CMAKE_CURRENT_BINARY_DIR}/layer-rule.stamp)
set(layer_script ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_layers.py)
add_custom_command(OUTPUT ${layer_stamp}
  COMMAND ${Python3_EXECUTABLE} ${layer_script} includes --source-dir ${CMAKE_CURRENT_SOURCE_DIR}
          --include-root ${PROJECT_BINARY_DIR}/include --compiler ${CMAKE_CXX_COMPILER} ${layer_lib_args}
  COMMAND ${Python3_EXECUTABLE} ${layer_script} symbols --nm ${CMAKE_NM}
          $<TARGET_FILE:glimby_game> $<TARGET_FILE:glimby_platform>
  ${layer_server_checks}
  COMMAND ${CMAKE_COMMAND} -E touch ${layer_stamp}
  DEPENDS ${layer_archives} ${layer_script}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Checking the layer rule"
  VERBATIM)
add_custom_target(layer-rule ALL DEPENDS ${layer_stamp})
add_dependencies(layer-rule ${layer_libraries})
