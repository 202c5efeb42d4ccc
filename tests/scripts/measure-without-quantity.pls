# Windows carry no volume: the measurement of them holds nothing, and the user, who did measure, is told
# that the selected objects have no such quantity; with nothing selected, that there is no measurement.
model examples/house.ifc
select 4294967406 4294967407
measure volume
click Measure
messages
select none
measure volume
click Measure
messages
