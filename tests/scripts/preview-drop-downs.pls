# The preview's top panel by mouse and by keys: its two drop-down buttons open their menus (the grid
# options button as a whole, the update button from its arrow, or Alt+Down on either), their items run
# the grid's commands, and the expand level is a spin edit from 1 to 8 (arrows, Up and Down, digits).
model examples/house.ifc
click Report
key formExport Ctrl+Shift+Right
# The stored level lies above the spin edit's range: it shows its maximum.
controls panelTop
# Typed down to level 1: only the root row is left.
type framePreview spinExpandLevel 1
key framePreview Enter
accessible framePreview grid
# Typed beyond the maximum, the number goes back to it when the edit is left; the lower arrow steps
# down, and so do the keys, never past the bounds.
type framePreview spinExpandLevel 12
key framePreview Tab
click spinExpandLevel 45 17
controls panelTop
key framePreview Up Up Down Down
controls panelTop
# The grid options button opens its menu wherever it is pressed; "Collapse all" leaves the groups shut.
click buttonGridOptions 10 10
windows
controls popupGrid
press popupGrid "Collapse all"
accessible framePreview grid
# By keys: Alt+Down on the focused button, Down to "Single line" and Enter; the focus comes back.
key framePreview Alt+Down
windows
key popupGrid Down Down Enter
controls panelTop
# The update button's arrow offers the default colours back; Alt+Down opens the same menu.
click buttonUpdateColors 100 12
controls popupUpdateColors
key popupUpdateColors Down Enter
key framePreview Alt+Down
windows
key popupUpdateColors Esc
controls panelTop
