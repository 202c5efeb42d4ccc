# The gradient editor opened from a column's Colour cell shows its texts translated, never looked up again
# as keys (which blanked the grid's header and the kind's list).
model examples/house.ifc
click Report
# The Colour cell of the IfcEntity column.
click formExport 585 121
key formExport F2
accessible formGradient grid
# CHECK: "GridGradient" table
# CHECK-NEXT: 1: ""
# CHECK-NEXT: 2: "Value"
# CHECK-NEXT: 3: "Colour"
# CHECK: "+ Add"
accessible formGradient comboType
# CHECK-NEXT: "Gradient type" combo box, focusable, value "List"
press formGradient buttonCancel
