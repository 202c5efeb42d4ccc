# What a screen reader reads: names in plain text (not the filter's markup), check boxes and check cells
# checked or not, colour cells their colours, each grid its own name, and a grid's column by its caption.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
key FormManualAdd Enter
tab Metrolis 360 300
select 4294967396
accessible FormProperties gridProperties
# Moved to another column, the grid announces the column with its focused cell, in the session's
# language, whatever cell is read first; a header cell reads its caption once.
key FormProperties Right
accessible FormProperties gridProperties
click Report
accessible formColumns grid
key formExport Insert
key "Add Columns" c o 2
accessible "Add Columns" grid
accessible "Add Columns" checkUsePropertySets
accessible "Add Columns" checkShowAvailableProp
key "Add Columns" Esc
key formExport Tab Right Right Right Right Right Right F2
accessible formGradient grid
key formGradient Esc
key formExport Ctrl+Shift+Right
accessible framePreview checkViewsOnSeparateSheet
accessible framePreview checkAddViews
