# The demo: Pelorin has loaded the Metrolis plug-in. Look at what it adds, load the example house,
# import the example data workbook through the plug-in's ribbon button and keep it in a project file.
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
echo "== Save the project; its Metrolis entries go with it =="
save build/demo-house.plx
open build/demo-house.plx
messages
echo "saved and reopened build/demo-house.plx"
echo
echo "== A report: the Report button, the preview grouped by entity type, saved as a workbook and opened =="
click Report
key formExport Ctrl+Shift+Right
snapshot formExport build/demo-report-preview.png
answer save build/demo-report.xlsx
press formExport buttonSave
messages
shell
echo "wrote build/demo-report.xlsx and the picture build/demo-report-preview.png"
