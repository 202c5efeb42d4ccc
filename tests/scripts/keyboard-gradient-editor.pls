# The gradient editor opens with the focus on its stops, where Down moves instead of changing the kind;
# Tab goes down the window (the kind, the stops, OK, Cancel). A colour dialog closed without a colour
# gives the focus back to the stops.
model examples/house.ifc
click Report
key formExport Tab Right Right Right Right Right Right F2
controls formGradient
key formGradient Down
accessible formGradient comboType
key formGradient Tab
controls formGradient
key formGradient Tab
controls formGradient
key formGradient Tab
controls formGradient
key formGradient Tab
controls formGradient
# The first stop's colour: the dialog closed with Esc, then cancelled by its answer.
key formGradient Right F2
key ColorDialog Esc
controls formGradient
key formGradient F2
answer cancel
accessible formGradient grid
key formGradient Esc
