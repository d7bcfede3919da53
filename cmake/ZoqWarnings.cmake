# Shared compile options for every zoq target.
add_library(zoq_options INTERFACE)
target_compile_options(zoq_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor
  -Woverloaded-virtual)
# -Wnull-dereference is left out: it only acts in optimised builds, and there GCC 12 reports false
# positives inside libstdc++'s stream buffers.
# GCC 12 reports -Wrestrict, -Wstringop-overflow/-overread and -Warray-bounds false positives inside
# libstdc++'s string code at -O3 (GCC bugs 105329, 105651). Out-of-bounds accesses are still caught
# by the sanitizer build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zoq_options INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
if(ZOQ_WERROR)
  target_compile_options(zoq_options INTERFACE -Werror)
endif()
if(ZOQ_SANITIZE)
  target_compile_options(zoq_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zoq_options INTERFACE -fsanitize=address,undefined)
endif()

# The thread sanitizer (the tsan preset) checks the code that runs on more than one thread. It can't
# be combined with the address sanitizer, so it is a build of its own.
option(ZOQ_SANITIZE_THREAD "Build with the thread sanitizer" OFF)
if(ZOQ_SANITIZE_THREAD)
  if(ZOQ_SANITIZE)
    message(FATAL_ERROR "ZOQ_SANITIZE_THREAD and ZOQ_SANITIZE can't be used together")
  endif()
  target_compile_options(zoq_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zoq_options INTERFACE -fsanitize=thread)
endif()

function(zoq_target_defaults target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zoq_options>)
endfunction()
