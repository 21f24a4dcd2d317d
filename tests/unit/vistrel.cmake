# In-process tests of the graphical toolkit under Qt's offscreen platform.
# Labelled "qt": Qt itself is not built with the sanitizers, and the thread
# sanitizer reports its uninstrumented atomics as races (see
# tests/unit/vistrel-tsan.supp); the TSan run leaves these out.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_executable(vistrel_builder_test ${CMAKE_CURRENT_LIST_DIR}/vistrel_builder_test.cpp)
set_target_properties(vistrel_builder_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(vistrel_builder_test PRIVATE vistrel_core Qt6::Test GTest::gtest)
gtest_discover_tests(vistrel_builder_test DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS qt ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
