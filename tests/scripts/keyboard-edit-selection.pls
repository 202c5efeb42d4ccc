# Text selected by keys in the plug-in's edits: Shift with the arrows, Home and End moves the caret and
# keeps the selection's other end, and Delete removes what is selected. The chooser's filter edit and the
# preview's expand-level spin edit alike. (That each selection is drawn at once is a picture's matter:
# tests/plugin/Focus_e2e_test.cpp.)
model examples/house.ifc
click Report
key formExport Insert
key "Add Columns" Shift+Tab
type "Add Columns" filterEdit "wall"
key "Add Columns" Shift+Left Shift+Left Delete
controls panelFilter
# CHECK: name="filterEdit" caption="wa"{{.*}} focused
key "Add Columns" Left Shift+Home Delete
controls panelFilter
# CHECK: name="filterEdit" caption="a"{{.*}} focused
type "Add Columns" filterEdit "walls"
key "Add Columns" Home Shift+Right Shift+Right Delete
controls panelFilter
# CHECK: name="filterEdit" caption="llsa"{{.*}} focused
key "Add Columns" Home Shift+End Delete
controls panelFilter
# CHECK: name="filterEdit" caption=""{{.*}} focused
key "Add Columns" Esc
key formExport Ctrl+Shift+Right
type framePreview spinExpandLevel 123
key framePreview Shift+Left Shift+Left Delete
controls panelTop
# CHECK: name="spinExpandLevel" caption="1"{{.*}} focused
