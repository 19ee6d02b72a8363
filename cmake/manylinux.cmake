# Links the module of a distribution wheel so that it loads on every x86-64
# Linux with glibc 2.28 or newer (the manylinux_2_28 platform), with only the
# libraries such a system has: the C library, its mathematics and threads
# libraries and the GCC runtime. Passed to CMake by `make wheel` as
#   -DCMAKE_PROJECT_INCLUDE=<this file>
# so the project's own build description stays the same for every build.
#
# - The module binds to the C library's symbol versions of glibc 2.28 through
#   link-time stand-ins (tools/wheel_glibc_stubs.py) found ahead of the real
#   libraries; what exists only in a newer glibc fails the link.
# - The C++ library is linked in (a system's libstdc++ may be older than the
#   compiler's) and kept private to the module, so other extensions in the
#   process keep theirs. The GCC runtime (unwinder, processor detection) stays
#   the shared libgcc_s, whose old symbol versions every such system has.
# - The threads functions lived in libpthread before glibc 2.34: the module
#   names it, so an older loader finds them there.
# The compiler and its flags are those of every other build: the wheel's
# results keep the bits of a build from source.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "the manylinux wheel is linked with GCC on Linux")
endif()
set(ORVEX_GLIBC_FLOOR 2.28 CACHE STRING "The oldest glibc the wheel's module loads on")
set(ORVEX_GLIBC_STUBS ${CMAKE_BINARY_DIR}/glibc-${ORVEX_GLIBC_FLOOR})
# scikit-build-core names the interpreter it builds for.
if(NOT Python_EXECUTABLE)
  message(FATAL_ERROR "Python_EXECUTABLE is not set")
endif()
execute_process(
  COMMAND ${Python_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../tools/wheel_glibc_stubs.py ${ORVEX_GLIBC_STUBS}
          --floor ${ORVEX_GLIBC_FLOOR}
  COMMAND_ERROR_IS_FATAL ANY)

function(orvex_link_for_manylinux)
  target_sources(_orvex_native PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/glibc_2_28_compat.cpp)
  target_link_options(_orvex_native PRIVATE
    -L${ORVEX_GLIBC_STUBS} -static-libstdc++ -Wl,--exclude-libs,ALL -Wl,--no-as-needed -l:libpthread.so.0)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvex_link_for_manylinux)
