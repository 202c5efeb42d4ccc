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
# CHECK: "GridProperties" table, focused focusable
# CHECK-NEXT: 1: "Name" cell, focusable selectable
# CHECK-NEXT: 2: "Value" cell, focusable selectable
# CHECK-NEXT: 3: "Unit" cell, focusable selectable
# CHECK-NEXT: 1001: "Metrolis Data" cell, focused focusable selectable
# CHECK: 2002: "examples/data.xlsx" cell, focusable selectable
# Moved to another column, the grid announces the column with its focused cell, in the session's
# language, whatever cell is read first; a header cell reads its caption once.
key FormProperties Right
accessible FormProperties gridProperties
# CHECK: "GridProperties" table, focused focusable
# CHECK-NEXT: 1: "Name" cell, focusable selectable
# CHECK-NEXT: 2: "Value" cell, focusable selectable
# CHECK-NEXT: 3: "Unit" cell, focusable selectable
# CHECK-NEXT: 1001: "Metrolis Data" cell, focusable selectable
# CHECK-NEXT: 1002: "" cell, focused focusable selectable
click Report
accessible formColumns grid
# CHECK: "GridColumns" table, focusable
# CHECK: 8: "Colour" cell, focusable selectable
# CHECK: 1003: "IfcEntity" cell, focusable selectable
# CHECK: 1005: "" check box, checked focusable selectable
# CHECK-NEXT: 1006: "" check box, focusable selectable
# CHECK-NEXT: 1007: "" check box, focusable selectable
# CHECK-NEXT: 1008: "-" cell, focusable selectable
key formExport Insert
key "Add Columns" c o 2
accessible "Add Columns" grid
# CHECK: "GridPropertyChoose" table, focused focusable
# CHECK-NOT: <sl>
# CHECK: 2002: "" check box, focused focusable selectable
# CHECK-NEXT: 2003: "CO2 Reference" cell, focusable selectable
# CHECK-NOT: <sl>
# CHECK: 3003: "CO2 Total" cell, focusable selectable
accessible "Add Columns" checkUsePropertySets
# CHECK: "Use property sets" check box, checked focusable
accessible "Add Columns" checkShowAvailableProp
# CHECK-NEXT: "Show only available properties" check box, focusable
key "Add Columns" Esc
key formExport Tab Right Right Right Right Right Right F2
accessible formGradient grid
# CHECK: "GridGradient" table, focused focusable
# CHECK: 3: "Colour" cell, focusable selectable
# CHECK-NOT: Column:
# CHECK: 1002: "Column:Value:IfcBuilding" cell, focused focusable selectable
# CHECK-NEXT: 1003: "-" cell, focusable selectable
# CHECK-NEXT: 2001: "" cell, focusable selectable
# CHECK-NEXT: 2002: "IfcBuildingStorey" cell, focusable selectable
key formGradient Esc
key formExport Ctrl+Shift+Right
accessible framePreview checkViewsOnSeparateSheet
# CHECK: "Views on a separate sheet" check box, unavailable focusable
accessible framePreview checkAddViews
# CHECK-NEXT: "Add views" check box, focusable
