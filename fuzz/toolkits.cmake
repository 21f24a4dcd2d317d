# Record streams into the three toolkits' appliers, in process: nocui's
# mirror, konsel's tree and screen, and vistrel's builder (under Qt's offscreen platform).
# Included by this folder's CMakeLists.txt; uses its ROOT and FLAGS.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(VISTREL ${ROOT}/toolkits/vistrel)
set(KONSEL ${ROOT}/toolkits/konsel)
add_library(toolkits_fuzz STATIC
  ${KONSEL}/canvas.cpp
  ${KONSEL}/controller.cpp
  ${KONSEL}/editor.cpp
  ${KONSEL}/input.cpp
  ${KONSEL}/layout.cpp
  ${KONSEL}/log_lines.cpp
  ${KONSEL}/screen.cpp
  ${KONSEL}/text.cpp
  ${KONSEL}/tree.cpp
  ${KONSEL}/widgets_buttons.cpp
  ${KONSEL}/widgets_choices.cpp
  ${KONSEL}/widgets_numbers.cpp
  ${KONSEL}/widgets_other.cpp
  ${KONSEL}/widgets_text.cpp
  ${VISTREL}/builder.cpp
  ${VISTREL}/choices.cpp
  ${VISTREL}/containers.cpp
  ${VISTREL}/controls.cpp
  ${VISTREL}/eliding_label.cpp
  ${VISTREL}/grid_columns.cpp
  ${VISTREL}/layout.cpp
  ${VISTREL}/log_view.cpp
  ${VISTREL}/numbers.cpp
  ${VISTREL}/texts.cpp
  ${VISTREL}/widgets.cpp
  ${VISTREL}/window.cpp
)
target_include_directories(toolkits_fuzz PUBLIC ${ROOT} ${KONSEL} ${VISTREL})
target_compile_options(toolkits_fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_compile_definitions(toolkits_fuzz PUBLIC QT_NO_KEYWORDS)
target_link_libraries(toolkits_fuzz PUBLIC Qt6::Widgets)

add_executable(record_stream_fuzzer record_stream_fuzzer.cpp)
target_compile_definitions(record_stream_fuzzer PRIVATE FUZZ_VISTREL)
target_compile_options(record_stream_fuzzer PRIVATE ${FLAGS})
target_link_options(record_stream_fuzzer PRIVATE ${FLAGS})
target_link_libraries(record_stream_fuzzer PRIVATE toolkits_fuzz)
