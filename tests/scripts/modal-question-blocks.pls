# arguments: --keep-going
# The report save's question "Try again?" left unanswered is named by each line it blocks: the dialog's
# button, its keys, the ribbon behind it and unloading the plug-in take no input. The lines run on until
# the script ends and closes it.
model examples/house.ifc
shell nolaunch
click Report
key formExport Ctrl+Shift+Right
fail write workbook
answer save build/report.xlsx
press formExport buttonSave
press formExport buttonSave
click Measure
key formExport Ctrl+Shift+Left
unload
echo still asked
