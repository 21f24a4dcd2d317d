# Unit tests of the text-console toolkit: everything but the terminal, drawn
# into a character grid.
set(KONSEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/../..)

function(konsel_unit_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${KONSEL_ROOT} ${KONSEL_ROOT}/toolkits/konsel)
  target_link_libraries(${name} PRIVATE konsel_core GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

konsel_unit_test(konsel_text_test)
konsel_unit_test(konsel_tree_test)
konsel_unit_test(konsel_layout_test)
konsel_unit_test(konsel_input_test)

add_executable(konsel_plugin_test ${CMAKE_CURRENT_LIST_DIR}/konsel_plugin_test.cpp)
set_target_properties(konsel_plugin_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(konsel_plugin_test PRIVATE gui_toolkit GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(konsel_plugin_test PRIVATE KONSEL_SO="$<TARGET_FILE:konsel>")
add_dependencies(konsel_plugin_test konsel)
gtest_discover_tests(konsel_plugin_test DISCOVERY_MODE PRE_TEST)

add_executable(konsel_log_capture_test ${CMAKE_CURRENT_LIST_DIR}/konsel_log_capture_test.cpp
  ${KONSEL_ROOT}/toolkits/konsel/log_capture.cpp)
set_target_properties(konsel_log_capture_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_include_directories(konsel_log_capture_test PRIVATE ${KONSEL_ROOT}/toolkits/konsel)
target_link_libraries(konsel_log_capture_test PRIVATE gui_toolkit GTest::gtest_main Threads::Threads)
gtest_discover_tests(konsel_log_capture_test DISCOVERY_MODE PRE_TEST)
