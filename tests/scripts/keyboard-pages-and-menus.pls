# What keys and a screen reader meet on the standard controls. The chooser's popup menu draws and reads
# its toggles as checked menu items and the item lit by the arrows as focused; the chooser's Tab order
# follows the screen (filter, list, check boxes, buttons); the report dialog's pages turn with Ctrl+Tab
# and Ctrl+PgDn (Shift+Ctrl+Tab and Ctrl+PgUp back) and read as page tabs; the preview's options tabs,
# reached by Tab, show the focus and read as focused.
model examples/house.ifc
click Report
key formExport Insert
key "Add Columns" Alt+C
key "Add Columns" Apps
accessible popup
key popup Down Down Down
accessible popup
key popup Esc
# From the filter on, one Tab at a time.
key "Add Columns" Shift+Tab
controls "Add Columns"
key "Add Columns" Tab
controls "Add Columns"
key "Add Columns" Tab Tab Tab
controls "Add Columns"
key "Add Columns" Esc
accessible formExport pageControl
key formExport Ctrl+Tab
accessible formExport pageControl
key formExport Ctrl+PgDn
accessible formExport pageControl
key formExport Ctrl+Shift+Tab
accessible formExport pageControl
key formExport Ctrl+PgUp
accessible formExport pageControl
# On the preview, the options' tabs come before their page's controls: back from the grid past those.
key formExport Ctrl+Tab
key formExport Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab
key formExport Shift+Tab
accessible framePreview pageOptions
key formExport Right
accessible framePreview pageOptions
