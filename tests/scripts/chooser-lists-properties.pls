# From fresh settings, with no option touched: after import and linking, the first Insert of the report
# dialog offers the model's Metrolis properties, IfcEntity and Name besides the object link. Each row
# shows its property's name, then its set.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
click Report
key formExport Insert
accessible "Add Columns" grid
# CHECK: "GridPropertyChoose" table
# CHECK: "Miscellaneous"
# CHECK: "Object link"
# CHECK: "Properties"
# CHECK: "IfcEntity"
# CHECK-NEXT: " Element Specific"
# CHECK: "Name"
# CHECK-NEXT: " Element Specific"
# CHECK: "BCCA"
# CHECK-NEXT: "Metrolis"
# CHECK: "Budget Reference"
# CHECK-NEXT: "Metrolis"
# CHECK: "Budget Total"
# CHECK-NEXT: "Metrolis"
# CHECK: "CO2 Reference"
# CHECK-NEXT: "Metrolis"
# CHECK: "CO2 Total"
# CHECK-NEXT: "Metrolis"
# CHECK: "Class Metrolis"
# CHECK-NEXT: "Metrolis"
# CHECK: "Description"
# CHECK-NEXT: "Metrolis"
# CHECK: "Element IFC"
# CHECK-NEXT: "Metrolis"
# CHECK: "Energy Reference"
# CHECK-NEXT: "Metrolis"
# CHECK: "Energy Total"
# CHECK-NEXT: "Metrolis"
# CHECK: "H2O Reference"
# CHECK-NEXT: "Metrolis"
# CHECK: "H2O Total"
# CHECK-NEXT: "Metrolis"
# CHECK: "Quantity"
# CHECK-NEXT: "Metrolis"
# CHECK: "Unicode"
# CHECK-NEXT: "Metrolis"
# CHECK: "Unit of ref."
# CHECK-NEXT: "Metrolis"
press "Add Columns" buttonCancel
