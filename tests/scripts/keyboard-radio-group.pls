# The report's scope is one group of radio buttons: one tab stop, its checked button, and arrows move
# over it and choose.
model examples/house.ifc
select 4294967396
click Report
accessible formColumns radioAll
# CHECK-NEXT: "All" radio button, focused checked focusable
key formExport Right
accessible formColumns radioActive
# CHECK-NEXT: "Active" radio button, focused checked focusable
key formExport Right
accessible formColumns radioSelected
# CHECK-NEXT: "Selected" radio button, focused checked focusable
accessible formColumns radioAll
# CHECK-NEXT: "All" radio button, focusable
# Tab leaves the group for the columns grid, and Tab again comes back to the checked button.
key formExport Tab
controls formColumns
# CHECK-NOT: focused
# CHECK: name="grid"{{.*}} focused
# CHECK-NOT: focused
# CHECK: name="radioAll"
key formExport Tab
controls formColumns
# CHECK-NOT: focused
# CHECK: name="radioSelected"{{.*}} focused
# CHECK-NOT: focused
# CHECK: name="radioAll"
key formExport Right
accessible formColumns radioAll
# CHECK-NEXT: "All" radio button, focused checked focusable
