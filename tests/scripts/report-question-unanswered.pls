# The report save's question "Try again?" left unanswered counts as No, as a closed message box does: the
# save ends with nothing written, and the dialog's button, its keys and the ribbon take the next lines at
# once. A save once the disk has room writes the workbook.
model examples/house.ifc
shell nolaunch
click Report
key formExport Ctrl+Shift+Right
fail write workbook
answer save build/report.xlsx
press formExport buttonSave
messages
# CHECK: Question The file build/report.xlsx could not be written. Try again?
# CHECK-NOT: Question
click Measure
key formExport Ctrl+Shift+Left
shell
echo nothing written
# CHECK: nothing written
fail clear
key formExport Ctrl+Shift+Right
answer save build/report.xlsx
press formExport buttonSave
shell
# CHECK-NEXT: open {WORK}/build/report.xlsx
