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
# CHECK: "" menu, focused focusable
# CHECK-NEXT: 1: "Clear the filter" menu item, focusable
# CHECK-NEXT: 2: "" separator, focusable
# CHECK-NEXT: 3: "Case sensitive" menu item, checked focusable
# CHECK-NEXT: 4: "Whole words" menu item, focusable
# CHECK-NEXT: 5: "Highlight the hits" menu item, checked focusable
# CHECK-NEXT: 6: "" separator, focusable
# CHECK-NEXT: 7: "Single line" menu item, checked focusable
key popup Down Down Down
accessible popup
# CHECK: "" menu, focused focusable
# CHECK-NEXT: 1: "Clear the filter" menu item, focusable
# CHECK-NEXT: 2: "" separator, focusable
# CHECK-NEXT: 3: "Case sensitive" menu item, checked focusable
# CHECK-NEXT: 4: "Whole words" menu item, focused focusable
# CHECK-NEXT: 5: "Highlight the hits" menu item, checked focusable
# CHECK-NEXT: 6: "" separator, focusable
# CHECK-NEXT: 7: "Single line" menu item, checked focusable
key popup Esc
# From the filter on, one Tab at a time.
key "Add Columns" Shift+Tab
controls "Add Columns"
# CHECK-NOT: focused
# CHECK: name="filterEdit"{{.*}} focused
# CHECK-NOT: focused
# CHECK: name="panelFilterLabel"
key "Add Columns" Tab
controls "Add Columns"
# CHECK-NOT: focused
# CHECK: name="grid"{{.*}} focused
# CHECK-NOT: focused
# CHECK: name="panelFilterLabel"
key "Add Columns" Tab Tab Tab
controls "Add Columns"
# CHECK-NOT: focused
# CHECK: name="buttonOk"{{.*}} focused
# CHECK-NOT: focused
# CHECK: name="panelFilterLabel"
key "Add Columns" Esc
accessible formExport pageControl
# CHECK: "" page tab list, focusable
# CHECK-NEXT: 1: "Columns" page tab, selected focusable selectable
# CHECK-NEXT: 2: "Preview" page tab, focusable selectable
key formExport Ctrl+Tab
accessible formExport pageControl
# CHECK: "" page tab list, focusable
# CHECK-NEXT: 1: "Columns" page tab, focusable selectable
# CHECK-NEXT: 2: "Preview" page tab, selected focusable selectable
key formExport Ctrl+PgDn
accessible formExport pageControl
# CHECK: "" page tab list, focusable
# CHECK-NEXT: 1: "Columns" page tab, selected focusable selectable
# CHECK-NEXT: 2: "Preview" page tab, focusable selectable
key formExport Ctrl+Shift+Tab
accessible formExport pageControl
# CHECK: "" page tab list, focusable
# CHECK-NEXT: 1: "Columns" page tab, focusable selectable
# CHECK-NEXT: 2: "Preview" page tab, selected focusable selectable
key formExport Ctrl+PgUp
accessible formExport pageControl
# CHECK: "" page tab list, focusable
# CHECK-NEXT: 1: "Columns" page tab, selected focusable selectable
# CHECK-NEXT: 2: "Preview" page tab, focusable selectable
# On the preview, the options' tabs come before their page's controls: back from the grid past those.
key formExport Ctrl+Tab
key formExport Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab
key formExport Shift+Tab
accessible framePreview pageOptions
# CHECK: "" page tab list, focused focusable
# CHECK-NEXT: 1: "Report" page tab, selected focused focusable selectable
key formExport Right
accessible framePreview pageOptions
# CHECK: "" page tab list, focused focusable
# CHECK-NEXT: 1: "Report" page tab, selected focused focusable selectable
