# The host functions the plug-in calls: loading it (its callbacks, texts, ribbon and tab sheet), a ribbon
# click, on which it asks Pelorin which of its buttons was clicked, and its unloading; a command that
# needs the plug-in afterwards fails.
# arguments: --log
log
# CHECK-NEXT: on_measure_change(1, ptr)
# CHECK-NEXT: on_model_load(1, ptr)
# CHECK-NEXT: on_model_clear(1, ptr)
# CHECK-NEXT: on_save_plx(1, ptr)
# CHECK-NEXT: on_selection_change(1, ptr)
# CHECK-NEXT: on_hover(1, ptr)
# CHECK-NEXT: on_draw(1, ptr)
# CHECK-NEXT: on_draw_object_click(1, ptr)
# CHECK-NEXT: on_context_menu(1, ptr)
# CHECK-NEXT: on_gallery_item_context_menu(1, ptr)
# CHECK-NEXT: on_tab_change(1, ptr)
# CHECK-NEXT: on_tab_sheet_placement(1, ptr)
# CHECK-NEXT: on_tab_sheet_change(1, ptr)
# CHECK-NEXT: on_plugin_message(1, ptr)
# CHECK-NEXT: on_property_change(1, ptr)
# CHECK-NEXT: on_object_list_changed(1, ptr)
# CHECK: load_texts(1, "{BUILD}/lib/metrolis_data/lang.en")
# CHECK: create_group(1, 0, "Metrolis")
# CHECK: set_button_text(1, 100, "Import", "Import the data workbook (.xlsx)")
# CHECK-NEXT: set_button_image(1, 100, "{BUILD}/lib/metrolis_data/import_32.png")
# CHECK-NEXT: set_button_small_image(1, 100, "{BUILD}/lib/metrolis_data/import_16.png")
# CHECK: set_button_text(1, 101, "Measure", "Take the quantities of the linked objects from the current measurement")
# CHECK-NEXT: set_button_image(1, 101, "{BUILD}/lib/metrolis_data/measure_32.png")
# CHECK-NEXT: set_button_small_image(1, 101, "{BUILD}/lib/metrolis_data/measure_16.png")
# CHECK: set_button_text(1, 102, "Metrolis", "Link a row of the data workbook to the selected objects")
# CHECK-NEXT: set_button_small_image(1, 102, "{BUILD}/lib/metrolis_data/Metrolis_16.png")
# CHECK: set_button_text(1, 103, "Report", "Define, preview and export a report of the model")
# CHECK-NEXT: set_button_image(1, 103, "{BUILD}/lib/metrolis_data/report_32.png")
# CHECK-NEXT: set_button_small_image(1, 103, "{BUILD}/lib/metrolis_data/report_16.png")
# CHECK: create_tab_sheet(1, "Metrolis", false)
# CHECK-NEXT: activate_tab_sheet(1, 1)
# CHECK: get_loaded_ifc_path(1)
echo --
# CHECK-NEXT: --
click Import
log
# CHECK-NEXT: clicked_button(1)
# CHECK: set_open_dialog_params(1, "Excel workbooks (*.xlsx)|*.xlsx", 0)
# CHECK-NEXT: open_file_dialog(1, false)
echo --
# CHECK-NEXT: --
# Unloading calls nothing of the host.
unload
log
echo --
# CHECK-NEXT: --
info
# CHECK-ERR: no plug-in is loaded
# CHECK-STATUS: 1
