# Every command within reach of keys. The gradient editor's presets and random colours open with Ctrl+G
# and are chosen with the arrows and Enter; Apps and Shift+F10 open the popup menu a right click opens;
# the colour commands of the columns page and the preview have keys, which their menu items show.
model examples/house.ifc
click Report
key formExport Tab Right Right Right Right Right Right F2
key formGradient Ctrl+G
windows
# CHECK: name="popupGradient"{{.*}} focused
# Random colours, random pastel colours, (the line is passed over), the first preset.
key popupGradient Down Down Down Enter
accessible formGradient grid
# The first preset runs from yellow to red.
# CHECK: "GridGradient" table
# CHECK: 1003: "#FFFF00"
# CHECK: 11003: "#FF0000"
key formGradient Enter
# The columns page: the model coloured by the current column, then its default colours restored.
key formExport Ctrl+U
colors
# CHECK: 4294967326 0xFFFF9900
# CHECK: 4294967396 0xFFFF3300
# CHECK: 4294967406 0xFFFF0000
# CHECK: 4294967436 0xFFFF8000
key formExport Ctrl+Shift+U
colors
# The defaults restored: no object has a colour of its own.
# CHECK-NOT: 0xFF
key formExport Apps
windows
# CHECK: PelorinMainWindow
# CHECK-NEXT: name="popup"{{.*}} focused
key popup Esc
controls formColumns
# CHECK: name="grid"{{.*}} focused
# The preview: the model coloured from the report, its popup menu, the selection switch and the defaults.
key formExport Ctrl+Shift+Right
key formExport Ctrl+Shift+U
key formExport Ctrl+U
colors
# CHECK: 4294967326 0xFFFF9900
# CHECK: 4294967396 0xFFFF3300
# CHECK: 4294967436 0xFFFF8000
key formExport Shift+F10
windows
# CHECK: PelorinMainWindow
# CHECK-NEXT: name="popupMenu"{{.*}} focused
key popupMenu Esc
key formExport Ctrl+Shift+A
key formExport Ctrl+Shift+D
