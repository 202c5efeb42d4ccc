# Every command within reach of keys. The gradient editor's presets and random colours open with Ctrl+G
# and are chosen with the arrows and Enter; Apps and Shift+F10 open the popup menu a right click opens;
# the colour commands of the columns page and the preview have keys, which their menu items show.
model examples/house.ifc
click Report
key formExport Tab Right Right Right Right Right Right F2
key formGradient Ctrl+G
windows
# Random colours, random pastel colours, (the line is passed over), the first preset.
key popupGradient Down Down Down Enter
accessible formGradient grid
key formGradient Enter
# The columns page: the model coloured by the current column, then its default colours restored.
key formExport Ctrl+U
colors
key formExport Ctrl+Shift+U
colors
key formExport Apps
windows
key popup Esc
controls formColumns
# The preview: the model coloured from the report, its popup menu, the selection switch and the defaults.
key formExport Ctrl+Shift+Right
key formExport Ctrl+Shift+U
key formExport Ctrl+U
colors
key formExport Shift+F10
windows
key popupMenu Esc
key formExport Ctrl+Shift+A
key formExport Ctrl+Shift+D
