# The columns page's unit editor, opened by Alt+Down on a Unit cell, has no label before it: it reads as
# the unit of its column, and its open list as a list of the same name.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
key FormManualAdd Enter
click Report
key formExport Tab Insert
key "Add Columns" Tab Tab Space Shift+Tab Shift+Tab
key "Add Columns" c o 2 space t o t
key "Add Columns" Enter
key formExport Down Down Down End Alt+Down
accessible formColumns comboUnit
# CHECK: "Unit of CO2 Total" combo box, focused focusable, value "t"
accessible formExport comboUnitList
# CHECK: "Unit of CO2 Total" list, focusable
