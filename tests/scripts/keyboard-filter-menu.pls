# The chooser's search options open from its filter edit too: the context-menu key or Shift+F10 there
# opens the menu that the list's opens (clear the filter, case sensitive, whole words, highlight the hits),
# and Esc gives the focus back to the filter.
model examples/house.ifc
click Report
key formExport Insert
key "Add Columns" Shift+Tab
controls panelFilter
# CHECK: name="filterEdit"{{.*}} focused
key "Add Columns" Apps
windows
# CHECK: name="popup"{{.*}} focused
accessible popup
# CHECK: 1: "Clear the filter" menu item
# CHECK: "Whole words" menu item
key popup Esc
controls panelFilter
# CHECK: name="filterEdit"{{.*}} focused
# Shift+F10 too; the menu's items work from there ("Whole words" switched on).
key "Add Columns" Shift+F10
key popup Down Down Down Enter
key "Add Columns" Apps
accessible popup
# CHECK: "Whole words" menu item, checked
key popup Esc
controls panelFilter
# CHECK: name="filterEdit"{{.*}} focused
