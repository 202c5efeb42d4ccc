# The host functions the plug-in calls: loading it (its callbacks, texts, ribbon and tab sheet), a ribbon
# click, on which it asks Pelorin which of its buttons was clicked, and its unloading; a command that
# needs the plug-in afterwards fails.
# arguments: --log
log
echo --
click Import
log
echo --
unload
log
echo --
info
