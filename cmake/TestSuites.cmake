# Registers a GoogleTest program with CTest one test suite per CTest test (`Suite.*`), so a suite
# runs in one process: starting a test program (and, under the sanitizers, its shadow memory and
# leak check) costs more than most tests. The suites are read from the built program with
# --gtest_list_tests after each link and written to a file that CTest includes.
#
#   orvanta_add_test_suites(<target> LABEL <label> [ENVIRONMENT <k=v>...] [SPLIT <suite>...])
#
# A suite named under SPLIT is registered test by test instead (for suites whose tests run long).
set(_ORVANTA_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/test_suites_script.cmake")

function(orvanta_add_test_suites target)
  cmake_parse_arguments(arg "" "LABEL" "ENVIRONMENT;SPLIT" ${ARGN})
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  string(REPLACE ";" "," environment "${arg_ENVIRONMENT}")
  string(REPLACE ";" "," split "${arg_SPLIT}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${generated}"
    COMMAND "${CMAKE_COMMAND}"
      "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      "-DTEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      "-DTEST_LABEL=${arg_LABEL}"
      "-DTEST_ENVIRONMENT=${environment}"
      "-DTEST_SPLIT=${split}"
      "-DTEST_OUTPUT=${generated}"
      -P "${_ORVANTA_TEST_SUITES_SCRIPT}"
    VERBATIM)
  # Before the program is built there is nothing to list: a failing placeholder says so.
  file(WRITE "${include_file}"
    "if(EXISTS \"${generated}\")\n"
    "  include(\"${generated}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
