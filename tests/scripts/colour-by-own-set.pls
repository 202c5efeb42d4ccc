# A column of one property set colours by that set only. The walls' linked rows give "Description
# (Metrolis)" two texts; the IFC attribute Description of " Element Specific" is blank on every object and
# must not become a stop. From fresh settings: the chooser lists the model's properties untouched.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
select 4294967398 4294967399
click Metrolis
# The second data row, "Concrete block wall, 20 cm", for the north and west walls.
click FormManualAdd 400 48
press FormManualAdd buttonOk
click Report
key formExport Insert
type "Add Columns" filterEdit "Description"
press "Add Columns" buttonOk
# The new row's Colour cell opens the gradient editor with the column's values as its stops.
dblclick formExport 585 178
accessible formGradient grid
# CHECK: "GridGradient" table
# CHECK: 1002: "Column:Value:Brick wall, 24 cm"
# CHECK: 2002: "Concrete block wall, 20 cm"
# No blank stop: the third row is the one that adds a stop.
# CHECK: 3002: ""
# CHECK-NEXT: 3003: "+ Add"
# The third preset runs from blue to red; Ctrl+U colours the model by it.
click formGradient 178 50
press popupGradient itemPreset2
key formGradient Ctrl+U
colors
# CHECK-NEXT: 4294967396 0xFF0000FF
# CHECK-NEXT: 4294967397 0xFF0000FF
# CHECK-NEXT: 4294967398 0xFFFF0000
# CHECK-NEXT: 4294967399 0xFFFF0000
# CHECK-NEXT: 4294967400 0xFF0000FF
# CHECK-NEXT: 4294967401 0xFF0000FF
