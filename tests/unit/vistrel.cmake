# In-process tests of the graphical toolkit under Qt's offscreen platform.
# Labelled "qt": Qt itself is not built with the sanitizers, and the thread
# sanitizer reports its uninstrumented atomics as races inside Qt (posted
# events, the event dispatcher's wake-up); scripts/check-sanitizers leaves
# the "qt" tests out of the TSan run. ASan and UBSan run them.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# Their main: the offscreen platform and one application for all tests.
add_library(qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_test_main.cpp)
target_link_libraries(qt_test_main PUBLIC Qt6::Widgets GTest::gtest)

add_executable(vistrel_builder_test ${CMAKE_CURRENT_LIST_DIR}/vistrel_builder_test.cpp)
set_target_properties(vistrel_builder_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(vistrel_builder_test PRIVATE vistrel_core Qt6::Test qt_test_main)
# For tests/support/records.hpp.
target_include_directories(vistrel_builder_test PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(vistrel_builder_test DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS qt ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The built plug-in, loaded as the library loads it.
add_executable(vistrel_plugin_test ${CMAKE_CURRENT_LIST_DIR}/vistrel_plugin_test.cpp)
set_target_properties(vistrel_plugin_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(vistrel_plugin_test PRIVATE VISTREL_SO="$<TARGET_FILE:vistrel>")
target_link_libraries(vistrel_plugin_test PRIVATE gui_toolkit Qt6::Widgets GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(vistrel_plugin_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(vistrel_plugin_test PRIVATE QT_NO_KEYWORDS)
add_dependencies(vistrel_plugin_test vistrel)
gtest_discover_tests(vistrel_plugin_test DISCOVERY_MODE PRE_TEST PROPERTIES LABELS qt)

# The library's replay to a late vistrel, against the live records' result.
add_executable(vistrel_late_test ${CMAKE_CURRENT_LIST_DIR}/vistrel_late_test.cpp)
set_target_properties(vistrel_late_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(vistrel_late_test PRIVATE gui_testing gui vistrel_core qt_test_main)
gtest_discover_tests(vistrel_late_test DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS qt ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
