# The panel's configuration file reader, fuzzed through a real descriptor.
# Included by this folder's CMakeLists.txt; uses its ROOT, FLAGS and the
# cloudflare_fuzz library (for the masked key).
add_library(panel_config_fuzz STATIC
  ${ROOT}/gui/examples/cloudflare/config_file.cpp
  ${ROOT}/gui/examples/cloudflare/zones.cpp
  ${ROOT}/gui/log/log.cpp
  ${ROOT}/gui/log/stdout.cpp
)
target_include_directories(panel_config_fuzz PUBLIC ${ROOT})
target_compile_options(panel_config_fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_link_libraries(panel_config_fuzz PUBLIC cloudflare_fuzz)

add_executable(config_fuzzer config_fuzzer.cpp)
target_compile_options(config_fuzzer PRIVATE ${FLAGS})
target_link_options(config_fuzzer PRIVATE ${FLAGS})
target_link_libraries(config_fuzzer PRIVATE panel_config_fuzz)
