# The gradient editor opened from a column's Colour cell shows its texts translated, never looked up again
# as keys (which blanked the grid's header and the kind's list).
model examples/house.ifc
click Report
# The Colour cell of the IfcEntity column.
click formExport 585 121
key formExport F2
accessible formGradient grid
accessible formGradient comboType
press formGradient buttonCancel
