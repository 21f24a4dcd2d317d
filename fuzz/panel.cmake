# The panel's fuzz target, beside the API layer's: included from this
# folder's CMakeLists.txt when fuzzing is built.
if(TARGET brel_panel)
  add_executable(config_file_fuzz ${CMAKE_CURRENT_LIST_DIR}/config_file_fuzz.cpp)
  target_compile_options(config_file_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(config_file_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(config_file_fuzz PRIVATE brel_panel)
endif()
