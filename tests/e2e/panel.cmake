# The panel's path on the graphical toolkit runs Qt, which is not built with
# the sanitizers: labelled like vistrel's own end-to-end test.
if(TEST e2e_test_panel_vistrel)
  set_property(TEST e2e_test_panel_vistrel APPEND PROPERTY LABELS qt)
endif()
