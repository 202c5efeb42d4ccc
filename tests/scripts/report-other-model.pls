# The report of one model on the preview page, its dialog left open while another file is loaded: the
# rows of the first model's objects name objects that are gone, so they go at once, and the preview then
# regenerates by itself, as an empty one does after a load, showing the new model's objects.
shell nolaunch
model examples/house.ifc
click Report
key formExport Ctrl+Shift+Right
accessible formExport grid
# CHECK: 1006: "20" cell
# CHECK: "Wall South"
model tests/platform/pelorin/ifc/section_sign.ifc
echo another file
accessible formExport grid
# CHECK: another file
# CHECK-NOT: "Wall South"
# CHECK: 1006: "" cell
# CHECK-NOT: "Wall South"
# The next input finds the preview made again, as Pelorin's message loop delivers its request first.
key formExport Home
echo input
accessible formExport grid
# CHECK: input
# CHECK-NOT: "Wall South"
# CHECK: 1006: "8" cell
# CHECK-NOT: "Wall South"
# CHECK: "Wall §4"
# CHECK-NOT: "Wall South"
