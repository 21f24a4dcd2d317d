# Unit tests of the text-console toolkit: everything but the terminal, drawn
# into a character grid.
set(KONSEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/../..)

function(konsel_unit_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${KONSEL_CORE_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${KONSEL_ROOT} ${KONSEL_ROOT}/toolkits/konsel)
  target_link_libraries(${name} PRIVATE gui_toolkit GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

konsel_unit_test(konsel_text_test)
konsel_unit_test(konsel_tree_test)
konsel_unit_test(konsel_layout_test)
konsel_unit_test(konsel_input_test)
