# arguments: --keep-going
# Unloading with links the open project does not hold yet asks whether to keep them. Left open, the
# question is named by each line that would act on Pelorin behind it: loading the plug-in again, a model,
# unloading once more. Until it is answered the plug-in is still loaded, and its ribbon says so. The
# script's end closes the question as No: the unload then goes on and writes the settings (made to fail
# here, so that its report shows the unload finished after the last line).
model examples/house.ifc
answer open examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
unload
controls Question
# CHECK: Keep them in the open project?
fail write settings
plugin ../../../lib/metrolis.so
model examples/house.ifc
unload
ribbon
# CHECK: group 1 "Metrolis"
# CHECK-ERR-NEXT: line 17: the plug-in cannot be loaded: the modal window 'Question' (#32770) is open; answer it first
# CHECK-ERR-NEXT: line 18: the model cannot be loaded: the modal window 'Question' (#32770) is open; answer it first
# CHECK-ERR-NEXT: line 19: the plug-ins cannot be unloaded: the modal window 'Question' (#32770) is open; answer it first
# CHECK-ERR-NEXT: metrolis: settings save failed: {WORK}/home/data/Zerkovan/Repots/settings.xml: No space left on device
# CHECK-ERR-NOT: settings save failed
# CHECK-STATUS: 1
