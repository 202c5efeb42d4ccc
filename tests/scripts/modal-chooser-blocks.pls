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
# The chooser keeps its focus.
# CHECK-NEXT: name="grid"{{.*}} focused
# CHECK-NOT: focused
type "Add Columns" filterEdit "IfcEntity"
press "Add Columns" buttonOk
# The chooser closed: the dialog takes input again.
key formExport Ctrl+Shift+Right
check formExport checkAddViews on
check formExport checkAddViews on
check formExport buttonSave on
echo done
# CHECK: done
# Refused while the chooser is open, each naming it; the dialog takes input again once it is closed.
# CHECK-ERR-NEXT: line 8: window 'formExport' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 9: window 'formExport' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 10: window 'formExport' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 11: control 'spinExpandLevel' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 12: control 'buttonRegenerate' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 13: control 'checkAddViews' is disabled: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: line 14: the plug-ins cannot be unloaded: the modal window 'Add Columns' (TformPropertyChoose) is open; answer it first
# CHECK-ERR-NEXT: control 'buttonSave' is not a check box
# CHECK-ERR-NOT: line
# CHECK-STATUS: 1
