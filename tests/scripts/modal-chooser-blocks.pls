# arguments: --keep-going
# While the property chooser is open, input for the report dialog under it is refused, naming the chooser:
# a key, a click, a double click, typing, a button and a check box leave the dialog and the chooser's focus
# as they were; unload is refused too. Input to the chooser itself goes on.
model examples/house.ifc
click Report
key formExport Insert
key formExport Ctrl+Shift+Right
click formExport 275 39
dblclick formExport 585 140
type formExport spinExpandLevel 3
press formExport buttonRegenerate
check formExport checkAddViews on
unload
controls "Add Columns"
type "Add Columns" filterEdit "IfcEntity"
press "Add Columns" buttonOk
# The chooser closed: the dialog takes input again.
key formExport Ctrl+Shift+Right
check formExport checkAddViews on
check formExport checkAddViews on
check formExport buttonSave on
echo done
