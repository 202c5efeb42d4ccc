# Pelorin's question box read and answered as a screen-reader user does: its buttons are push buttons named
# without the hotkey mark, the focused one the default, and Alt with the underlined letter presses one.
model examples/house.ifc
shell nolaunch
click Report
key formExport Ctrl+Shift+Right
fail write workbook
answer save build/report.xlsx
press formExport buttonSave
accessible Question
# CHECK: "No" push button, focusable
# CHECK-NEXT: "Yes" push button, focused default focusable
# CHECK-NOT: &
key Question Tab
accessible Question
# CHECK: "No" push button, focused default focusable
# CHECK-NEXT: "Yes" push button, focusable
key Question Shift+Tab Alt+N
windows
# Answered: the question is gone, and the report dialog takes the keys again.
# CHECK-NOT: Question
messages
# CHECK: could not be written. Try again?
