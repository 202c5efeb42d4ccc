# A combo box's list opens over the window below the box and is chosen from by the mouse: the preview's
# colour theme, opened by a click on the box and set by a click on the second item of its list.
model examples/house.ifc
click Report
key formExport Ctrl+Shift+Right
click comboTheme 100 10
click comboThemeList 40 30
controls panelTheme
# CHECK-NEXT: name="comboTheme" caption="Blue"{{.*}} focused
# Opened by keys, the list keeps Esc for itself: the theme goes back to Blue and the dialog stays open.
key formExport Alt+Down Down Esc
controls panelTheme
# CHECK-NEXT: name="comboTheme" caption="Blue"{{.*}} focused
