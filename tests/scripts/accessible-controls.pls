# What a screen reader reads of toolbar buttons and fields. Buttons that show only an image read their
# hint or action caption as a push button, or where they open a menu as a split button (an arrow part
# opens it) or a button menu (the whole button does) with a popup; the preview's "Select in model" toggle
# reads pressed or not.
# Combo boxes, spin and single-line edits read their label's text as name, their role and their value.
model examples/house.ifc
click Report
accessible formColumns panelTop
key formExport Insert
accessible "Add Columns" filterEdit
key "Add Columns" Esc
key formExport Tab Right Right Right Right Right Right F2
accessible formGradient comboType
key formGradient Tab Tab Tab Tab Right F2
accessible ColorDialog editColor
key ColorDialog Esc
key formGradient Esc
key formExport Ctrl+Shift+Right
accessible framePreview panelTop
key framePreview Ctrl+Shift+A
accessible framePreview panelTop
accessible framePreview spinExpandLevel
accessible framePreview comboTheme
accessible framePreview comboView
controls panelTheme
