# The types a script asks for follow the loaded file's schema: an IFC2X3 part under IFC2X3's building
# element component, an IFC4X3 railway's track under IFC4X3's built element.
model tests/platform/pelorin/ifc/families_ifc2x3.ifc
objects IfcBuildingElementComponent
model tests/platform/pelorin/ifc/track_ifc4x3.ifc
objects IfcTrackElement
objects IfcFacility
