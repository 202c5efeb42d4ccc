# The plug-in's interface version, its information record with the data folder named after the library,
# its ribbon group, buttons and tab sheet, and the sixteen event callbacks it registers, in order.
info
ribbon
callbacks
