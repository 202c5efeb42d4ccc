# Buttons that open a menu say so to a screen reader: the preview's "Update model" (its arrow opens
# "Restore default colours") reads as a split button, the grid options button and the gradient editor's
# "Colours" as button menus, each with a popup; the plain buttons beside them stay push buttons.
model examples/house.ifc
click Report
key formExport Tab Right Right Right Right Right Right F2
accessible formGradient panelButtons
# CHECK: "Move down" push button
# CHECK-NEXT: "Colours" button menu, has popup
# CHECK-NEXT: "Values from the model" push button
key formGradient Esc
key formExport Ctrl+Shift+Right
accessible framePreview panelTop
# CHECK: 1: "Refresh preview" push button, unavailable focusable
# CHECK-NEXT: 2: "Update model" split button, focusable has popup
# CHECK-NEXT: 3: "Select in model" push button, normal
# CHECK-NEXT: 4: "Save to Excel file" push button, focusable
# CHECK-NEXT: 5: "Grid options" button menu, focusable has popup
