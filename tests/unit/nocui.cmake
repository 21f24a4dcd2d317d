# Unit tests of the headless toolkit. Each unit test compiles the sources it
# covers; the plug-in test loads the built nocui.so as the library would.
set(NOCUI_ROOT ${CMAKE_CURRENT_LIST_DIR}/../..)
set(NOCUI_SRC ${NOCUI_ROOT}/toolkits/nocui)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

function(nocui_unit_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${NOCUI_ROOT})
  target_link_libraries(${name} PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json
                        Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

nocui_unit_test(nocui_mirror_test)
nocui_unit_test(nocui_json_test ${NOCUI_SRC}/json.cpp)
nocui_unit_test(nocui_commands_test
  ${NOCUI_SRC}/commands.cpp ${NOCUI_SRC}/json.cpp)
nocui_unit_test(nocui_record_log_test
  ${NOCUI_SRC}/record_log.cpp ${NOCUI_SRC}/json.cpp)
nocui_unit_test(nocui_control_socket_test
  ${NOCUI_SRC}/control_socket.cpp)

nocui_unit_test(nocui_plugin_test)
target_compile_definitions(nocui_plugin_test PRIVATE NOCUI_SO="$<TARGET_FILE:nocui>")
target_link_libraries(nocui_plugin_test PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(nocui_plugin_test nocui)
