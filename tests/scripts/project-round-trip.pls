# arguments: --model examples/house.ifc
# The model of the command line listed, read and measured, kept in a project; another model loaded, then
# the project opened again brings the first back.
objects IfcWindow
properties 4294967408
select type IfcWallStandardCase
measure volume
echo measured
save build/house.plx
model examples/house.ifc
objects IfcRoof
open build/house.plx
objects IfcSlab
colors
