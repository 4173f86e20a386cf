# quindle_test(NAME SOURCES... LIBS ...): a GoogleTest executable registered with CTest.
# Tests that start local servers find the helpers through QUINDLE_TESTING_DIR.
function(quindle_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUINDLE_TESTING_DIR="${PROJECT_SOURCE_DIR}/testing"
    QUINDLE_PYTHON="${Python3_EXECUTABLE}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
