# The demo: Pelorin has loaded the Metrolis plug-in. Look at what it adds, load the example house,
# import the example data workbook through the plug-in's ribbon button, link a row to the walls, take
# their measured quantities and keep it all in a project file.
echo "== Metrolis plug-in =="
info
echo
echo "== Ribbon =="
ribbon
echo
echo "== The example model: its walls and slabs =="
model examples/house.ifc
objects IfcWall
objects IfcSlab
echo
echo "== Properties of the south wall, as the plug-in reads them =="
properties 4294967396
echo
echo "== Import the data workbook (examples/data.xlsx) =="
answer open examples/data.xlsx
click Import
messages
echo "(no message: the workbook was read)"
echo
echo "== Select the walls and link them to the brick wall row by hand =="
select type IfcWall
selection
click Metrolis
# The dialog is modal: the lines below drive it until it closes. The first data row is current;
# Down and Up move over the rows, and OK links the current one.
key FormManualAdd Down Up
snapshot FormManualAdd build/demo-manual-attribution.png
press FormManualAdd buttonOk
project
echo
echo "== Measure the walls' volume: the brick wall row is counted by area, so nothing is taken =="
measure volume
click Measure
messages
echo
echo "== Measure their area and take it =="
measure area
click Measure
echo
echo "== The Metrolis properties of the south wall, with its quantity and totals =="
properties 4294967396
echo
echo "== Save the project; its Metrolis entries go with it =="
save build/demo-house.plx
open build/demo-house.plx
echo "saved and reopened build/demo-house.plx"
echo
echo "== The south wall after reopening =="
properties 4294967396
echo
echo "== A report: the Report button, a CO2 column summed by entity type, saved as a workbook and opened =="
select none
click Report
# Insert opens the property chooser (modal): show the model's own properties, filter, take the match.
key formExport Insert
press "Add Columns" checkShowAvailableProp
type "Add Columns" filterEdit "CO2 Total"
press "Add Columns" buttonOk
# The Sum check box of the new column.
click formExport 458 178
snapshot formExport build/demo-report-columns.png
key formExport Ctrl+Shift+Right
snapshot formExport build/demo-report-preview.png
answer save build/demo-report.xlsx
press formExport buttonSave
shell
echo "wrote build/demo-report.xlsx and the pictures build/demo-report-columns.png and build/demo-report-preview.png"
