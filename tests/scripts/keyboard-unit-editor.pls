# The columns page's unit editor, reached by keys alone: a column with a known unit ("CO2 Total", in t),
# its Unit cell made current, then F2, Enter, a typed letter, Alt+Down or F4 opens the editor with the
# unit's group; a double click does too. Esc leaves the unit as it was (and the editor, for the next
# editable cell, as Enter and Tab do), Enter keeps the choice.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
key FormManualAdd Enter
click Report
key formExport Tab Insert
key "Add Columns" Tab Tab Space Shift+Tab Shift+Tab
key "Add Columns" c o 2 space t o t
key "Add Columns" Enter
key formExport Down Down Down End
echo F2
key formExport F2
controls formColumns
# CHECK: F2
# CHECK-NEXT: name="comboUnit" caption="t"{{.*}} focused
key formExport Esc
key formExport Up End
echo Enter
key formExport Enter
controls formColumns
# CHECK: Enter
# CHECK-NEXT: name="comboUnit" caption="t"{{.*}} focused
key formExport Esc
key formExport Up End
echo Alt+Down
key formExport Alt+Down
controls formColumns
# CHECK: Alt+Down
# CHECK-NEXT: name="comboUnit" caption="t"{{.*}} focused
key formExport Esc
key formExport Up End
echo F4
key formExport F4
controls formColumns
# CHECK: F4
# CHECK-NEXT: name="comboUnit" caption="t"{{.*}} focused
key formExport Esc
key formExport Up End
echo double click
dblclick grid 630 87
controls formColumns
# CHECK: double click
# CHECK-NEXT: name="comboUnit" caption="t"{{.*}} focused
key formExport Esc
key formExport Up End
# Typing picks the unit that starts with the letter; Enter keeps it and leaves the editor.
echo typing
key formExport k
controls formColumns
# CHECK: typing
# CHECK-NEXT: name="comboUnit" caption="kg"{{.*}} focused
key formExport Enter
accessible formColumns grid
# CHECK: 4003: "CO2 Total"
# CHECK: 4009: "kg"
# CHECK: 5003: {{.*}} focused
