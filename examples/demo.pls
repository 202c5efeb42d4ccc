# The demo: Pelorin has loaded the Metrolis plug-in. Look at what it adds, load the example house,
# import the example data workbook through the plug-in's ribbon button, link a row to the walls, take
# their measured quantities and keep it all in a project file. Every run gives the same outputs: the
# options the demo needs are set to their states, whatever the stored settings hold, and the workbook
# written is named to the shell, not opened.
shell nolaunch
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
echo "== Link the north and west walls to the concrete block row instead, and measure them =="
select 4294967398 4294967399
click Metrolis
# A click on the second data row, "Concrete block wall, 20 cm", then OK.
click FormManualAdd 400 48
press FormManualAdd buttonOk
measure area
click Measure
echo
echo "== A report: the Report button; walls grouped by their data row, CO2 summed and coloured, saved and opened =="
select type IfcWall
click Report
# Clicks are by pixel of the window. The Selected scope: a report of the selected walls.
click formExport 275 39
# Insert opens the property chooser (modal): the model's properties, filtered; OK takes the match.
key formExport Insert
check "Add Columns" checkShowAvailableProp off
type "Add Columns" filterEdit "Description"
press "Add Columns" buttonOk
# The Group box of the new fourth row, Description.
click formExport 414 178
key formExport Insert
type "Add Columns" filterEdit "CO2 Total"
press "Add Columns" buttonOk
# The Sum box of the fifth row, CO2 Total; a double click on its Colour cell opens the gradient editor.
click formExport 458 197
dblclick formExport 585 197
# The editor's preset button, below the gradient type; the third preset runs from blue to red.
click formGradient 178 50
press popupGradient itemPreset2
snapshot formGradient build/demo-report-gradient.png
# Ctrl+U colours the model by the gradient at once: the walls take their totals' colours in the model view.
key formGradient Ctrl+U
press formGradient buttonOk
# The objects' links are of no use here: the third row, Object link, goes.
click formExport 150 159
key formExport Delete
snapshot formExport build/demo-report-columns.png
key formExport Ctrl+Shift+Right
snapshot formExport build/demo-report-preview.png
# The options button hides the panel; a click on a wall's row and End bring the coloured totals into
# view; the button shows the panel again.
click formExport 607 39
click formExport 500 208
key formExport End
snapshot formExport build/demo-report-totals.png
click formExport 607 39
# "Add views": the workbook carries pictures of the model, coloured as the report coloured it.
check formExport checkAddViews on
answer save build/demo-report.xlsx
press formExport buttonSave
shell
echo "wrote build/demo-report.xlsx and the pictures build/demo-report-gradient.png, build/demo-report-columns.png, build/demo-report-preview.png and build/demo-report-totals.png"
echo
echo "== The model view: the house as the report coloured it, from the default view and from the front =="
snapshot view build/demo-view.png
snapshot view build/demo-view-front.png front
echo "wrote build/demo-view.png and build/demo-view-front.png"
echo
echo "== A second model: a two-family house in IFC2X3 (the tests' duplex) =="
model tests/platform/pelorin/ifc/duplex_ifc2x3.ifc
snapshot view build/demo-duplex.png
snapshot view build/demo-duplex-back.png back
echo "wrote build/demo-duplex.png and build/demo-duplex-back.png"
