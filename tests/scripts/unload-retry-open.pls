# arguments: --keep-going
# Unloading with the settings file failing to be written asks "Try again?". Left open, the question is
# named by each line that would act on Pelorin behind it, and the plug-in is still loaded. The script's
# end closes it as No: the write is not tried again and the unload finishes.
fail write settings
unload
controls Question
# CHECK: caption="The file {WORK}/home/data/Zerkovan/Repots/settings.xml could not be written. Try again?
plugin ../../../lib/metrolis.so
save build/house.plx
ribbon
# CHECK: group 1 "Metrolis"
# CHECK-ERR-NEXT: metrolis: settings save failed: {WORK}/home/data/Zerkovan/Repots/settings.xml: No space left on device
# CHECK-ERR-NEXT: line 9: the plug-in cannot be loaded: the modal window 'Question' (#32770) is open; answer it first
# CHECK-ERR-NEXT: line 10: the project cannot be saved: the modal window 'Question' (#32770) is open; answer it first
# CHECK-ERR-NOT: settings save failed
# CHECK-STATUS: 1
