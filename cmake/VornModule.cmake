# vorn_module(NAME DEPS <targets...>)
#
# Every subsystem folder is one static library `vorn_NAME` built from its
# *.cc files. Beside them:
#   *_test.cc  -> one GoogleTest executable NAME_tests, registered with CTest
#                 (label NAME); test files whose names contain "tsan" make a
#                 second one, NAME_tsan_tests, labelled NAME and tsan (the
#                 ThreadSanitizer stage builds and runs only those). Tests
#                 are built only when GoogleTest was found (VORN_TESTS).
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

  if(VORN_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
    set(tsan_tests ${tests})
    list(FILTER tsan_tests INCLUDE REGEX "tsan[^/]*$")
    list(FILTER tests EXCLUDE REGEX "tsan[^/]*$")
    foreach(kind IN ITEMS plain tsan)
      if(kind STREQUAL "plain")
        set(target ${name}_tests)
        set(files ${tests})
      else()
        set(target ${name}_tsan_tests)
        set(files ${tsan_tests})
      endif()
      if(NOT files)
        continue()
      endif()
      add_executable(${target} ${files})
      target_link_libraries(${target} PRIVATE vorn_${name} GTest::gtest_main GTest::gmock Threads::Threads)
      target_compile_definitions(${target} PRIVATE
        VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
      if(kind STREQUAL "tsan")
        # The discovery script passes no list of labels; a script run after
        # it gives the discovered tests their second label.
        set(labels ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
        file(WRITE ${labels}
          "if(${target}_TESTS)\n"
          "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${name};tsan\")\n"
          "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
      endif()
    endforeach()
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
