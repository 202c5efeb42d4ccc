# Figures shown or written as text read as the decimals typed: the south wall's 21 m2 of brick carries
# 0.0512 t/m2 of CO2 and 48.9 EUR/m2, whose totals are 1.0752 t and 1026.9 EUR. Shown in the model's
# Metrolis properties, the attribution list and the property window; the same on a real file.
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
accessible FormManualAdd gridManualAdd
press FormManualAdd buttonOk
measure area
click Measure
properties 4294967396
# The property window in the Metrolis tab sheet: Shift+Right opens the budget and the environmental
# impact with its CO2 group.
select 4294967396
tab Metrolis 400 600
key FormProperties Down Down Down Down Down Shift+Right Up Shift+Right Down Shift+Right
accessible FormProperties gridProperties
echo
echo "== A real file: the duplex's south wall linked to the brick row, 7.3 m2 measured =="
model tests/platform/pelorin/ifc/duplex_ifc2x3.ifc
select 4294967376
click Metrolis
press FormManualAdd buttonOk
measure area 4294967376=7.3
click Measure
properties 4294967376
