# Unloading with both of its questions left unanswered: whether to keep the links the open project does not
# hold yet, and, the settings file failing to be written, "Try again?". Each counts as No, as a closed
# message box does: the plug-in is unloaded by the command itself, the next lines meet no question, and it
# loads again (from the build's lib folder, three folders above this run's).
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
fail write settings
unload
echo unloaded
# CHECK: unloaded
ribbon
messages
# Nothing left on the ribbon; both questions were asked.
# CHECK-NEXT: Question Metrolis holds links
# CHECK: Keep them in the open project?
# CHECK-NEXT: Question The file {WORK}/home/data/Zerkovan/Repots/settings.xml could not be written. Try again?
# CHECK-ERR: metrolis: settings save failed: {WORK}/home/data/Zerkovan/Repots/settings.xml: No space left on device
fail clear
plugin ../../../lib/metrolis.so
ribbon
# CHECK: group 1 "Metrolis"
