# Installs a built zoq into a fresh prefix, then configures, builds and runs the consumer project
# against it. Run with cmake -P and:
#   ZOQ_BINARY_DIR  the build tree to install    WORK_DIR      scratch folder (emptied first)
#   CONSUMER_DIR    this folder                   BUILD_TYPE    the build type of the build tree
#   GENERATOR       CMake generator               CXX_COMPILER  the compiler of the build tree
#   EXTRA_FLAGS     compile and link flags the installed libraries need (the sanitizers)
cmake_minimum_required(VERSION 3.25)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  message(STATUS "${what}: ok")
  set(last_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

run_step("install" ${CMAKE_COMMAND} --install "${ZOQ_BINARY_DIR}" --prefix "${WORK_DIR}/prefix")
run_step("configure consumer" ${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
run_step("build consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run_step("run consumer" "${WORK_DIR}/build/zoq_consumer")
message(STATUS "${last_output}")
