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
# The list keeps the one property the typed words name, its row focused for Enter.
# CHECK: "GridPropertyChoose" table
# CHECK: 1003: "Properties"
# CHECK: 2002: "" check box, focused
# CHECK-NEXT: 2003: "CO2 Total"
# CHECK-NOT: 3001:
key "Add Columns" Enter
# Then the filter edit above the list: Shift+Tab reaches it, a word is typed and Enter adds the hit.
key formExport Insert
key "Add Columns" Shift+Tab
type "Add Columns" filterEdit "Description"
key "Add Columns" Enter
windows
# The chooser is closed: Pelorin's window is the only one.
# CHECK: #65536 PelorinMainWindow
# CHECK-NOT: #
accessible formColumns grid
# Both properties became columns, before the row that adds one.
# CHECK: "GridColumns" table
# CHECK: 4003: "CO2 Total"
# CHECK-NEXT: 4004: "Metrolis"
# CHECK: 5003: "Description"
# CHECK-NEXT: 5004: "Metrolis"
# CHECK: 6003: "+ Add"
