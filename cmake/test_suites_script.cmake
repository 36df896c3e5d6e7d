# Run after a test program is linked: lists its suites and writes the CTest file that registers
# one test per suite (or per test, for the suites named in TEST_SPLIT).
cmake_minimum_required(VERSION 3.25)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${TEST_OUTPUT}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "," ";" split "${TEST_SPLIT}")
string(REPLACE "," ";" environment "${TEST_ENVIRONMENT}")
set(content "")
macro(add_ctest name filter)
  string(APPEND content
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " LABELS [==[${TEST_LABEL}]==] ENVIRONMENT [==[${environment}]==])\n")
endmacro()

# The listing is "Suite." lines, each followed by its tests indented by two spaces; value- and
# type-parameterised entries carry a "  # GetParam() = ..." comment after the name.
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST split)
      add_ctest("${suite}" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND suite IN_LIST split)
    add_ctest("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE "${TEST_OUTPUT}" "${content}")
