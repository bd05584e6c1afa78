# A static library of the sources listed (relative to the current folder). A
# listed file that does not exist stops the configuration: nothing is left
# out of the build quietly.
function(agif_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The labels a test may carry (CONTRIBUTING.md says what each means). Every
# test has one or more; tests/check_labels.sh holds the suite to that.
set(AGIF_TEST_LABELS fast e2e terminal gimp fault fuzz)

# Stops the configuration when `test` is given no label, or one not listed.
function(agif_check_labels test)
  if(NOT ARGN)
    message(FATAL_ERROR "${test}: give it LABELS, from ${AGIF_TEST_LABELS}")
  endif()
  foreach(label ${ARGN})
    if(NOT label IN_LIST AGIF_TEST_LABELS)
      message(FATAL_ERROR "${test}: the label ${label} is none of ${AGIF_TEST_LABELS}")
    endif()
  endforeach()
endfunction()

# A GoogleTest binary registered with CTest, every test in it under LABELS.
function(agif_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  agif_check_labels(${name} ${T_LABELS})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "AGIF_PLUGIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT 600)
  # The labels go on once the tests are found, from a file that CTest reads
  # after the discovered list (PROPERTIES would pass one label at most).
  set(labels "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels}"
       "if(NOT \"\${${name}_TESTS}\" STREQUAL \"\")\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels}")
endfunction()
