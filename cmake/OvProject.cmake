# Shared build helpers of the project.

set(OV_WARNINGS -Wall -Wextra)

if(OV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# AddressSanitizer's options wherever the project's programs run under it: every CTest test
# (ov_add_test, the live GUI test) and scripts/fuzz, which reads them from the file
# asan_options of the build folder.
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 and LLVM 16 and older misreads
# glibc's (2.25 and later) dynamic TLS blocks ("DTLS 37 at 0x..." in the log), and
# LeakSanitizer's final scan then dies ("Tracer caught signal 11") after every test passed.
# Drop it once the toolchains are GCC 14 or LLVM 17 or later, whose runtimes read the
# blocks right.
set(OV_ASAN_OPTIONS "intercept_tls_get_addr=0")
file(WRITE "${PROJECT_BINARY_DIR}/asan_options" "${OV_ASAN_OPTIONS}\n")
# The tests' own (OV_TEST_ASAN_OPTIONS), also allocator_release_to_os_interval_ms=-1: the
# runtime gives freed memory back to the system from within a free, holding the lock of that
# size of block meanwhile (a loop of madvise calls over tens of thousands of blocks). A
# thread at the lowest priority beside busy programs (the face search's) then held it for
# minutes while the frames' thread waited to allocate: a wait in the sanitizer's runtime,
# not in the program. (The fuzz targets keep the default: they run for hours.)
set(OV_TEST_ASAN_OPTIONS "${OV_ASAN_OPTIONS}:allocator_release_to_os_interval_ms=-1")

# The fuzz build (clang only) instruments every library of the project for coverage, so the
# fuzz targets see the code they call; only the fuzz targets link libFuzzer itself
# (fuzz/CMakeLists.txt). Other builds get no coverage flag.
set(OV_FUZZ_COVERAGE)
if(OV_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  set(OV_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

# Adds every direct sub-folder of DIR that holds a CMakeLists.txt, in name order.
function(ov_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# ov_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per subsystem; headers are included as "<folder>/Header.h" from src/.
function(ov_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${OV_WARNINGS} ${OV_FUZZ_COVERAGE})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  target_compile_definitions(${name} PUBLIC OV_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
endfunction()

# ov_add_test(name SOURCES ... LIBS ... [LABELS ...] [GL | GUI])
# A GoogleTest executable registered with CTest. GL tests share one offscreen context fixture.
# Every test program fixes the random seed before its tests (support/TestRandomSeed.h).
# GUI tests (windows with GL views) run under a virtual X server (xvfb-run, when installed:
# Qt's offscreen platform has no OpenGL widgets), one at a time (lock "xvfb": two xvfb-run
# started together can race for one display number); they get the label "gui".
function(ov_add_test name)
  cmake_parse_arguments(A "GL;GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_LIBS} ov_testsupport GTest::gtest GTest::gmock)
  if(A_GL)
    target_link_libraries(${name} PRIVATE ov_testsupport_gl)
    list(APPEND A_LABELS gl)
  else()
    target_link_libraries(${name} PRIVATE ov_testsupport_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    OV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    OV_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
  if(OV_SANITIZE)
    # Wall-clock bounds are not checked in the sanitizer build (support/TimeBounds.h).
    target_compile_definitions(${name} PRIVATE OV_INSTRUMENTED_BUILD=1)
  endif()
  if(A_GUI)
    find_program(OV_XVFB_RUN xvfb-run)
    list(APPEND A_LABELS gui)
  endif()
  if(A_GUI AND OV_XVFB_RUN)
    add_test(NAME ${name}
      COMMAND ${OV_XVFB_RUN} -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
  # The instrumented build runs several times slower: beside other programs at
  # ctest -j$(nproc) its heavier suites run past ten minutes.
  if(OV_SANITIZE)
    set(_ov_test_timeout 1800)
  else()
    set(_ov_test_timeout 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${_ov_test_timeout}
    ENVIRONMENT "ASAN_OPTIONS=${OV_TEST_ASAN_OPTIONS};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
  if(A_GUI)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endfunction()
