# Unit tests of the Cloudflare API layer. They link the library alone (no
# widget library), and the client test starts the sandbox on a free port.
function(cloudflare_unit_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE cloudflare GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

cloudflare_unit_test(cloudflare_json_test)
cloudflare_unit_test(cloudflare_records_test)
cloudflare_unit_test(cloudflare_body_test)
cloudflare_unit_test(cloudflare_endpoint_test)
# The fake server answers whatever bytes a case writes, for what the sandbox
# cannot be made to do.
cloudflare_unit_test(cloudflare_requests_test ${PROJECT_SOURCE_DIR}/tests/fixtures/fake_api/fake_server.cpp)
if(TARGET cf-sandbox)
  cloudflare_unit_test(cloudflare_client_test)
  target_compile_definitions(cloudflare_client_test PRIVATE CF_SANDBOX="$<TARGET_FILE:cf-sandbox>")
  add_dependencies(cloudflare_client_test cf-sandbox)
endif()

# Hostile answers, one row each, against the fake server: the panel's line
# for each (report.cpp, which needs nothing but this library), peak memory,
# time. zlib makes the gzip bomb.
find_package(ZLIB REQUIRED)
cloudflare_unit_test(cloudflare_hostile_test ${PROJECT_SOURCE_DIR}/tests/fixtures/fake_api/fake_server.cpp
                     ${PROJECT_SOURCE_DIR}/gui/examples/cloudflare/report.cpp)
target_link_libraries(cloudflare_hostile_test PRIVATE ZLIB::ZLIB)

# Our decoder against Python's json.loads under the same typed rules, on the
# decoder's fuzz corpus (decode_reference.py).
find_program(BREL_UNIT_PYTHON3 NAMES python3 REQUIRED)
cloudflare_unit_test(cloudflare_decode_peer_test)
target_compile_definitions(cloudflare_decode_peer_test PRIVATE
  DECODE_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/decode"
  DECODE_REFERENCE="${CMAKE_CURRENT_LIST_DIR}/decode_reference.py"
  PYTHON3="${BREL_UNIT_PYTHON3}")
