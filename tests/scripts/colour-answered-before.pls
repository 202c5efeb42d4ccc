# A colour answered before the report dialog opens is the one the gradient editor's colour dialog takes:
# the first stop turns green, and so do the walls of the lowest CO2 total when the editor colours the model.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
measure area
click Measure
answer color 00FF00
click Report
click formExport 275 39
key formExport Insert
type "Add Columns" filterEdit "CO2 Total"
press "Add Columns" buttonOk
# The new CO2 Total row's Colour cell opens the gradient editor, whose third preset runs from blue to red;
# a double click on the first stop's colour opens the colour dialog.
dblclick formExport 585 178
click formGradient 178 50
press popupGradient itemPreset2
dblclick formGradient 417 96
key formGradient Ctrl+U
colors
