# The report's scope is one group of radio buttons: one tab stop, its checked button, and arrows move
# over it and choose.
model examples/house.ifc
select 4294967396
click Report
accessible formColumns radioAll
key formExport Right
accessible formColumns radioActive
key formExport Right
accessible formColumns radioSelected
accessible formColumns radioAll
# Tab leaves the group for the columns grid, and Tab again comes back to the checked button.
key formExport Tab
controls formColumns
key formExport Tab
controls formColumns
key formExport Right
accessible formColumns radioAll
