# arguments: --keep-going
# The report save's question "Try again?" left unanswered is named by each line it blocks: the dialog's
# button and the ribbon behind it take no input. The lines run on until the script ends and closes it.
model examples/house.ifc
shell nolaunch
click Report
key formExport Ctrl+Shift+Right
fail write workbook
answer save build/report.xlsx
press formExport buttonSave
press formExport buttonSave
click Measure
echo still asked
