# fendaro_add_display_test(NAME SOURCES a.cpp ... LIBS lib1 ... [TIMEOUT s])
# Like fendaro_add_test, for tests that show a real window: each test case runs
# in its own virtual X server (xvfb-run -a) and D-Bus session. xvfb-run picks
# its display number without a lock, so these tests never run at the same time.
include(${CMAKE_CURRENT_LIST_DIR}/FendaroTest.cmake)

function(fendaro_add_display_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fendaro::testsupport GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/with-display.sh)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS display RESOURCE_LOCK virtual-display)
endfunction()
