# fendaro_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [TIMEOUT s] [SLOW filter])
# One GoogleTest executable, each test case registered with CTest under its
# readable name (the case names of parameterised tests, never their bytes).
# The cases that the GoogleTest filter SLOW matches carry the label "slow" too
# (`ctest -LE slow` leaves them out).
include(GoogleTest)
find_package(GTest REQUIRED)

function(fendaro_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SLOW" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fendaro::testsupport GTest::gtest GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_SLOW)
    set(slow_labels ${ARG_LABELS} slow)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      TEST_FILTER "${ARG_SLOW}"
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${slow_labels}")
    set(filter "-${ARG_SLOW}")
  else()
    set(filter "*")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    TEST_FILTER "${filter}"
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
