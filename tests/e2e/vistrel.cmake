# The graphical toolkit's end-to-end test needs a window-manager close: a
# small Xlib program, since xdotool cannot send WM_DELETE_WINDOW.
find_package(X11)
if(X11_FOUND AND TARGET vistrel)
  add_executable(wm_close ${CMAKE_CURRENT_LIST_DIR}/wm_close.c)
  set_target_properties(wm_close PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(wm_close PRIVATE X11::X11)
  add_dependencies(e2e_programs vistrel wm_close)
endif()
foreach(test IN ITEMS e2e_test_vistrel e2e_test_window_class e2e_test_debug_vistrel e2e_test_late_vistrel)
  if(TEST ${test})
    # Qt is not built with the sanitizers; see tests/unit/vistrel.cmake.
    set_property(TEST ${test} APPEND PROPERTY LABELS qt)
  endif()
endforeach()
