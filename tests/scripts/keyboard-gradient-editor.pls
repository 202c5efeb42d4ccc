# The gradient editor opens with the focus on its stops, where Down moves instead of changing the kind;
# Tab goes down the window (the kind, the stops, OK, Cancel). A colour dialog closed without a colour
# gives the focus back to the stops.
model examples/house.ifc
click Report
key formExport Tab Right Right Right Right Right Right F2
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="grid"{{.*}} focused
# CHECK-NOT: focused
key formGradient Down
accessible formGradient comboType
# Down moved within the stops: the kind is still a list.
# CHECK: "Gradient type" combo box, focusable, value "List"
key formGradient Tab
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="buttonOk"{{.*}} focused
# CHECK-NOT: focused
key formGradient Tab
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="buttonCancel"{{.*}} focused
# CHECK-NOT: focused
key formGradient Tab
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="comboType"{{.*}} focused
# CHECK-NOT: focused
key formGradient Tab
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="grid"{{.*}} focused
# CHECK-NOT: focused
# The first stop's colour: the dialog closed with Esc, then cancelled by its answer.
key formGradient Right F2
key ColorDialog Esc
controls formGradient
# CHECK: name="panelMiddle"
# CHECK-NOT: focused
# CHECK: name="grid"{{.*}} focused
# CHECK-NOT: focused
key formGradient F2
answer cancel
accessible formGradient grid
# CHECK: "GridGradient" table, focused
# CHECK-NOT: focused
# CHECK: 2003: "Column:Colour:-" cell, focused
# CHECK-NOT: focused
key formGradient Esc
