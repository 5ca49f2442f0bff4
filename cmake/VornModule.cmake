# vorn_test_executable(TARGET MODULE <sources...>): a GoogleTest executable
# of a module's tests.
function(vorn_test_executable target module)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE vorn_${module} GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# vorn_module(NAME DEPS <targets...>)
#
# Every subsystem folder is one static library `vorn_NAME` built from its
# *.cc files. Beside them:
#   *_test.cc  -> one GoogleTest executable NAME_tests, registered with CTest
#                 (label NAME); test files whose names contain "tsan" go
#                 into NAME_tsan_tests instead, one CTest entry labelled
#                 NAME and tsan
#   *_fuzz.cc  -> one libFuzzer executable each, when VORN_FUZZ is on
#   main.cc    -> not part of the library (the shell builds it into vorn)
# Files are globbed, so a new unit or test needs no change here.
function(vorn_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|/main)\\.cc$")
  if(srcs)
    add_library(vorn_${name} STATIC ${srcs})
    target_include_directories(vorn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vorn_${name} PUBLIC ${M_DEPS})
    if(VORN_FUZZ)
      # Coverage feedback from the library code, not only the fuzz target.
      target_compile_options(vorn_${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  else()
    add_library(vorn_${name} INTERFACE)
    target_include_directories(vorn_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vorn_${name} INTERFACE ${M_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  # Test files named *tsan* build into an executable of their own, so that
  # their tests can carry the label tsan.
  set(tsan_tests ${tests})
  list(FILTER tsan_tests INCLUDE REGEX "/[^/]*tsan[^/]*$")
  list(FILTER tests EXCLUDE REGEX "/[^/]*tsan[^/]*$")
  if(tests)
    vorn_test_executable(${name}_tests ${name} ${tests})
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
  endif()
  if(tsan_tests)
    # One CTest entry for the whole executable: the test discovery cannot
    # give a test two labels.
    vorn_test_executable(${name}_tsan_tests ${name} ${tsan_tests})
    add_test(NAME ${name}_tsan_tests COMMAND ${name}_tsan_tests)
    set_tests_properties(${name}_tsan_tests PROPERTIES LABELS "${name};tsan")
  endif()

  if(VORN_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cc)
    foreach(f ${fuzzers})
      get_filename_component(fname ${f} NAME_WE)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fname} PRIVATE vorn_${name})
    endforeach()
  endif()
endfunction()
