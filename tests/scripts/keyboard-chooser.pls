# The property chooser driven by typing and Enter alone. Typed in the list, the characters go to the
# filter, a space too, and Enter takes the row found; Enter in the filter edit presses OK as well.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
key FormManualAdd Enter
measure area
click Measure
click Report
key formExport Tab Insert
# "Show only available properties" (two Tabs away, after the list), then back to the list.
key "Add Columns" Tab Tab Space Shift+Tab Shift+Tab
key "Add Columns" c o 2 space t o t
accessible "Add Columns" grid
key "Add Columns" Enter
# Then the filter edit above the list: Shift+Tab reaches it, a word is typed and Enter adds the hit.
key formExport Insert
key "Add Columns" Shift+Tab
type "Add Columns" filterEdit "Description"
key "Add Columns" Enter
windows
accessible formColumns grid
