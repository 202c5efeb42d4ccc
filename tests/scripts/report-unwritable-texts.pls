# Walls whose names hold characters XML cannot hold (U+FFFF, U+FFFE, a control character) and a text
# that looks like a workbook's escape: the report of them is saved at the first attempt, with no message
# asking to try again.
shell nolaunch
model tests/platform/pelorin/ifc/unwritable_texts.ifc
objects IfcWallStandardCase
click Report
key formExport Ctrl+Shift+Right
answer save build/unwritable-texts.xlsx
answer message 7
press formExport buttonSave
messages
