# Figures shown or written as text read as the decimals typed: the south wall's 21 m2 of brick carries
# 0.0512 t/m2 of CO2 and 48.9 EUR/m2, whose totals are 1.0752 t and 1026.9 EUR. Shown in the model's
# Metrolis properties, the attribution list and the property window; the same on a real file.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
accessible FormManualAdd gridManualAdd
# CHECK: "GridManualAdd" table
# CHECK: 8: "CO2"
# CHECK: 11: "Budget"
# CHECK: 1007: "Brick wall, 24 cm"
# CHECK-NEXT: 1008: "0.0512"
# CHECK: 1011: "48.9"
press FormManualAdd buttonOk
measure area
click Measure
properties 4294967396
# CHECK: measured area: 6 objects, total 112.72
# CHECK: Metrolis Quantity 21 m2
# CHECK: Metrolis Description Brick wall, 24 cm

# CHECK-NEXT: Metrolis Unit of ref. m2
# CHECK-NEXT: Metrolis CO2 Reference 0.0512 t/m2
# CHECK-NEXT: Metrolis CO2 Total 1.0752 t
# CHECK-NEXT: Metrolis H2O Reference 0.083 m3/m2
# CHECK-NEXT: Metrolis H2O Total 1.743 m3
# CHECK-NEXT: Metrolis Energy Reference 612.5 MJ/m2
# CHECK-NEXT: Metrolis Energy Total 12862.5 MJ
# CHECK-NEXT: Metrolis Budget Reference 48.9 EUR/m2
# CHECK-NEXT: Metrolis Budget Total 1026.9 EUR
# The property window in the Metrolis tab sheet: Shift+Right opens the budget and the environmental
# impact with its CO2 group.
select 4294967396
tab Metrolis 400 600
key FormProperties Down Down Down Down Down Shift+Right Up Shift+Right Down Shift+Right
accessible FormProperties gridProperties
# CHECK: "GridProperties" table
# CHECK: 3001: "Quantity"
# CHECK-NEXT: 3002: "21"
# CHECK-NEXT: 3003: "m2"
# CHECK: 7001: "Reference"
# CHECK-NEXT: 7002: "0.0512"
# CHECK-NEXT: 7003: "t/m2"
# CHECK-NEXT: 8001: "Total"
# CHECK-NEXT: 8002: "1.0752"
# CHECK-NEXT: 8003: "t"
# CHECK: 12001: "Reference"
# CHECK-NEXT: 12002: "48.9"
# CHECK-NEXT: 12003: "EUR/m2"
# CHECK-NEXT: 13001: "Total"
# CHECK-NEXT: 13002: "1026.9"
# CHECK-NEXT: 13003: "EUR"
echo
echo "== A real file: the duplex's south wall linked to the brick row, 7.3 m2 measured =="
model tests/platform/pelorin/ifc/duplex_ifc2x3.ifc
select 4294967376
click Metrolis
press FormManualAdd buttonOk
measure area 4294967376=7.3
click Measure
properties 4294967376
# CHECK: measured area: 1 object, total 7.3
# CHECK: Metrolis Quantity 7.3 m2
# CHECK: Metrolis Description Brick wall, 24 cm

# CHECK-NEXT: Metrolis Unit of ref. m2
# CHECK-NEXT: Metrolis CO2 Reference 0.0512 t/m2
# CHECK-NEXT: Metrolis CO2 Total 0.37376 t
# CHECK-NEXT: Metrolis H2O Reference 0.083 m3/m2
# CHECK-NEXT: Metrolis H2O Total 0.6059 m3
# CHECK-NEXT: Metrolis Energy Reference 612.5 MJ/m2
# CHECK-NEXT: Metrolis Energy Total 4471.25 MJ
# CHECK-NEXT: Metrolis Budget Reference 48.9 EUR/m2
# CHECK-NEXT: Metrolis Budget Total 356.97 EUR
