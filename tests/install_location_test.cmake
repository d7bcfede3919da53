# Installs a built zoq into a prefix other than the configured one, moves the install, and checks
# that the installed program plays its own copy of the demo. Run with cmake -P and:
#   ZOQ_BINARY_DIR  the build tree to install    WORK_DIR  scratch folder (emptied first)
cmake_minimum_required(VERSION 3.25)

function(run_zoq expected what)
  execute_process(COMMAND "${WORK_DIR}/moved/bin/zoq" run --frames 30
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: exit ${result}, expected ${expected}\n${errors}")
  endif()
  message(STATUS "${what}: exit ${result}")
  set(last_errors "${errors}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${ZOQ_BINARY_DIR}" --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result}):\n${errors}")
endif()
# Moved after installing: nothing may depend on where the install was made.
file(RENAME "${WORK_DIR}/prefix" "${WORK_DIR}/moved")

run_zoq(0 "the moved install plays the demo")

# Its own copy is the one played: spoiling it must show, although the sources' copy is intact.
file(WRITE "${WORK_DIR}/moved/share/zoq/demo/project.json" "{ not json")
run_zoq(3 "the moved install with its demo spoiled")
if(NOT last_errors MATCHES "project.json")
  message(FATAL_ERROR "the content error does not name the installed project file:\n${last_errors}")
endif()
