# From fresh settings, with no option touched: after import and linking, the first Insert of the report
# dialog offers the model's Metrolis properties, IfcEntity and Name besides the object link.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
click Report
key formExport Insert
accessible "Add Columns" grid
press "Add Columns" buttonCancel
