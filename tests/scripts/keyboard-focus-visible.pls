# The button that Enter presses is the one that looks and reads as the default, in the three themes: OK
# while the list has the focus, Cancel once Tab has taken the focus to it (and Enter then cancels). The
# pictures (build/focus-*.png) show the double frame and the dotted focus mark.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
theme 0
click Metrolis
accessible FormManualAdd buttonOk
# CHECK-NEXT: "OK" push button, default focusable
key FormManualAdd Tab
snapshot FormManualAdd build/focus-ok-light.png
key FormManualAdd Tab
accessible FormManualAdd buttonOk
# CHECK-NEXT: "OK" push button, focusable
accessible FormManualAdd buttonCancel
# CHECK-NEXT: "Cancel" push button, focused default focusable
snapshot FormManualAdd build/focus-cancel-light.png
key FormManualAdd Enter
theme 1
click Metrolis
key FormManualAdd Tab Tab
snapshot FormManualAdd build/focus-cancel-blue.png
key FormManualAdd Enter
theme 2
click Metrolis
key FormManualAdd Tab Tab
snapshot FormManualAdd build/focus-cancel-dark.png
key FormManualAdd Enter
# Cancelled each time: nothing was linked.
properties 4294967396
# CHECK-NEXT: IfcEntity IfcWall
# CHECK-NOT: Metrolis
