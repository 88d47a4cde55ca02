# The test programs of tests/*/, each labelled with its folder's name, so that `ctest -L machine`
# runs the tests of platform/machine and nothing else.

set(ZSS_XM_FOLDER ${CMAKE_SOURCE_DIR}/../shared/xm CACHE PATH "The real modules that extra tests use (skipped when absent)")

# zss_add_test(<target> <source>... [LIBRARIES <library>...] [PROGRAMS <target>...]
#              [TIMEOUT <seconds>])
# A GoogleTest program. Its main (tests/support/test_main.cpp) clears the host settings first;
# it links the support that runs programs and reads files (zss_testtools). Each target under
# PROGRAMS is built before it and its path given as a definition named after it in capitals
# (zssplay_dos: ZSSPLAY_DOS). Every test program knows ZSS_SOURCE_DIR, ZSS_DEMO_XM and
# ZSS_XM_FOLDER (the real modules; tests that use them skip when the folder is absent).
function(zss_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LIBRARIES;PROGRAMS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} zss_testtools zss_testmain)
  target_compile_definitions(${name} PRIVATE ZSS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZSS_DEMO_XM="${CMAKE_SOURCE_DIR}/examples/demo.xm" ZSS_XM_FOLDER="${ZSS_XM_FOLDER}")
  foreach(program ${arg_PROGRAMS})
    string(TOUPPER ${program} macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(properties LABELS ${label})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()

# zss_add_script_test(<name> <script> [<argument>...] [TIMEOUT <seconds>])
# A test written for sh, run as `zss_cleanrun sh <script> <argument>...`: from the same clean
# environment as the test programs.
function(zss_add_script_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "")
  add_test(NAME ${name} COMMAND zss_cleanrun sh ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_UNPARSED_ARGUMENTS})
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_tests_properties(${name} PROPERTIES LABELS ${label})
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()
