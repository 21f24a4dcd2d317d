# Unit tests of the control panel: the same library the program links.
foreach(unit IN ITEMS panel_config_file_test panel_argv_test panel_dialog_test panel_report_test
    panel_process_guard_test panel_record_form_test)
  brel_unit_test(${unit})
  target_link_libraries(${unit} PRIVATE brel_panel)
endforeach()
