/*
 * Answers whether one IFC entity type is a subtype of another, from a fixed list of entity and
 * supertype names. The first lookup builds a single shared table out of that list: one entry per
 * row, linked to its supertype's entry, plus an index by upper-case name. Callers turn a name into
 * a pointer to its entry, and the subtype tests then walk the supertype links comparing pointers.
 * A name that is not in the list gives null, which the tests take as belonging to nothing.
 */
#include "platform/pelorin/Ifc_schema.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelorin::ifc {

namespace {

// Entity, supertype. Products in full for both schemas; above them only the chain to IfcRoot.
constexpr std::pair<std::string_view, std::string_view> hierarchy[] = {
    {"IfcRoot", ""},
    {"IfcObjectDefinition", "IfcRoot"},
    {"IfcObject", "IfcObjectDefinition"},
    {"IfcContext", "IfcObjectDefinition"},
    {"IfcProject", "IfcContext"},
    {"IfcProjectLibrary", "IfcContext"},
    {"IfcTypeObject", "IfcObjectDefinition"},
    {"IfcProduct", "IfcObject"},
    {"IfcAnnotation", "IfcProduct"},
    {"IfcGrid", "IfcProduct"},
    {"IfcProxy", "IfcProduct"},
    {"IfcPort", "IfcProduct"},
    {"IfcDistributionPort", "IfcPort"},
    {"IfcSpatialElement", "IfcProduct"},
    {"IfcSpatialStructureElement", "IfcSpatialElement"},
    {"IfcSite", "IfcSpatialStructureElement"},
    {"IfcBuilding", "IfcSpatialStructureElement"},
    {"IfcBuildingStorey", "IfcSpatialStructureElement"},
    {"IfcSpace", "IfcSpatialStructureElement"},
    {"IfcExternalSpatialStructureElement", "IfcSpatialElement"},
    {"IfcExternalSpatialElement", "IfcExternalSpatialStructureElement"},
    {"IfcSpatialZone", "IfcSpatialElement"},
    {"IfcElement", "IfcProduct"},
    {"IfcBuildingElement", "IfcElement"},
    {"IfcBeam", "IfcBuildingElement"},
    {"IfcBeamStandardCase", "IfcBeam"},
    {"IfcBuildingElementProxy", "IfcBuildingElement"},
    {"IfcChimney", "IfcBuildingElement"},
    {"IfcColumn", "IfcBuildingElement"},
    {"IfcColumnStandardCase", "IfcColumn"},
    {"IfcCovering", "IfcBuildingElement"},
    {"IfcCurtainWall", "IfcBuildingElement"},
    {"IfcDoor", "IfcBuildingElement"},
    {"IfcDoorStandardCase", "IfcDoor"},
    {"IfcFooting", "IfcBuildingElement"},
    {"IfcMember", "IfcBuildingElement"},
    {"IfcMemberStandardCase", "IfcMember"},
    {"IfcPile", "IfcBuildingElement"},
    {"IfcPlate", "IfcBuildingElement"},
    {"IfcPlateStandardCase", "IfcPlate"},
    {"IfcRailing", "IfcBuildingElement"},
    {"IfcRamp", "IfcBuildingElement"},
    {"IfcRampFlight", "IfcBuildingElement"},
    {"IfcRoof", "IfcBuildingElement"},
    {"IfcShadingDevice", "IfcBuildingElement"},
    {"IfcSlab", "IfcBuildingElement"},
    {"IfcSlabStandardCase", "IfcSlab"},
    {"IfcSlabElementedCase", "IfcSlab"},
    {"IfcStair", "IfcBuildingElement"},
    {"IfcStairFlight", "IfcBuildingElement"},
    {"IfcWall", "IfcBuildingElement"},
    {"IfcWallStandardCase", "IfcWall"},
    {"IfcWallElementedCase", "IfcWall"},
    {"IfcWindow", "IfcBuildingElement"},
    {"IfcWindowStandardCase", "IfcWindow"},
    {"IfcBuildingElementComponent", "IfcBuildingElement"},
    {"IfcCivilElement", "IfcElement"},
    {"IfcGeographicElement", "IfcElement"},
    {"IfcVirtualElement", "IfcElement"},
    {"IfcElementAssembly", "IfcElement"},
    {"IfcEquipmentElement", "IfcElement"},
    {"IfcTransportElement", "IfcElement"},
    {"IfcFurnishingElement", "IfcElement"},
    {"IfcFurniture", "IfcFurnishingElement"},
    {"IfcSystemFurnitureElement", "IfcFurnishingElement"},
    {"IfcElementComponent", "IfcElement"},
    {"IfcBuildingElementPart", "IfcElementComponent"},
    {"IfcDiscreteAccessory", "IfcElementComponent"},
    {"IfcFastener", "IfcElementComponent"},
    {"IfcMechanicalFastener", "IfcElementComponent"},
    {"IfcReinforcingElement", "IfcElementComponent"},
    {"IfcReinforcingBar", "IfcReinforcingElement"},
    {"IfcReinforcingMesh", "IfcReinforcingElement"},
    {"IfcTendon", "IfcReinforcingElement"},
    {"IfcTendonAnchor", "IfcReinforcingElement"},
    {"IfcFeatureElement", "IfcElement"},
    {"IfcFeatureElementSubtraction", "IfcFeatureElement"},
    {"IfcOpeningElement", "IfcFeatureElementSubtraction"},
    {"IfcOpeningStandardCase", "IfcOpeningElement"},
    {"IfcVoidingFeature", "IfcFeatureElementSubtraction"},
    {"IfcEdgeFeature", "IfcFeatureElementSubtraction"},
    {"IfcFeatureElementAddition", "IfcFeatureElement"},
    {"IfcProjectionElement", "IfcFeatureElementAddition"},
    {"IfcSurfaceFeature", "IfcFeatureElement"},
    {"IfcDistributionElement", "IfcElement"},
    {"IfcDistributionControlElement", "IfcDistributionElement"},
    {"IfcSensor", "IfcDistributionControlElement"},
    {"IfcController", "IfcDistributionControlElement"},
    {"IfcAlarm", "IfcDistributionControlElement"},
    {"IfcActuator", "IfcDistributionControlElement"},
    {"IfcFlowInstrument", "IfcDistributionControlElement"},
    {"IfcUnitaryControlElement", "IfcDistributionControlElement"},
    {"IfcProtectiveDeviceTrippingUnit", "IfcDistributionControlElement"},
    {"IfcDistributionFlowElement", "IfcDistributionElement"},
    {"IfcDistributionChamberElement", "IfcDistributionFlowElement"},
    {"IfcEnergyConversionDevice", "IfcDistributionFlowElement"},
    {"IfcBoiler", "IfcEnergyConversionDevice"},
    {"IfcChiller", "IfcEnergyConversionDevice"},
    {"IfcCoil", "IfcEnergyConversionDevice"},
    {"IfcHeatExchanger", "IfcEnergyConversionDevice"},
    {"IfcUnitaryEquipment", "IfcEnergyConversionDevice"},
    {"IfcFlowController", "IfcDistributionFlowElement"},
    {"IfcValve", "IfcFlowController"},
    {"IfcDamper", "IfcFlowController"},
    {"IfcSwitchingDevice", "IfcFlowController"},
    {"IfcProtectiveDevice", "IfcFlowController"},
    {"IfcFlowFitting", "IfcDistributionFlowElement"},
    {"IfcPipeFitting", "IfcFlowFitting"},
    {"IfcDuctFitting", "IfcFlowFitting"},
    {"IfcCableFitting", "IfcFlowFitting"},
    {"IfcCableCarrierFitting", "IfcFlowFitting"},
    {"IfcJunctionBox", "IfcFlowFitting"},
    {"IfcFlowMovingDevice", "IfcDistributionFlowElement"},
    {"IfcPump", "IfcFlowMovingDevice"},
    {"IfcFan", "IfcFlowMovingDevice"},
    {"IfcFlowSegment", "IfcDistributionFlowElement"},
    {"IfcPipeSegment", "IfcFlowSegment"},
    {"IfcDuctSegment", "IfcFlowSegment"},
    {"IfcCableSegment", "IfcFlowSegment"},
    {"IfcCableCarrierSegment", "IfcFlowSegment"},
    {"IfcFlowStorageDevice", "IfcDistributionFlowElement"},
    {"IfcTank", "IfcFlowStorageDevice"},
    {"IfcFlowTerminal", "IfcDistributionFlowElement"},
    {"IfcAirTerminal", "IfcFlowTerminal"},
    {"IfcLightFixture", "IfcFlowTerminal"},
    {"IfcLamp", "IfcFlowTerminal"},
    {"IfcOutlet", "IfcFlowTerminal"},
    {"IfcSanitaryTerminal", "IfcFlowTerminal"},
    {"IfcSpaceHeater", "IfcFlowTerminal"},
    {"IfcFireSuppressionTerminal", "IfcFlowTerminal"},
    {"IfcWasteTerminal", "IfcFlowTerminal"},
    {"IfcFlowTreatmentDevice", "IfcDistributionFlowElement"},
    {"IfcFilter", "IfcFlowTreatmentDevice"},
};

// Both parent and byUpperName hold addresses of elements of types, so the vector must not grow
// once they are set, and a copied Table would still point into the one it was copied from. The
// single instance in table() is const and never copied.
struct Table {
    std::vector<EntityType> types;
    std::unordered_map<std::string, const EntityType*> byUpperName;

    Table() {
        types.reserve(std::size(hierarchy));
        // Index of each name's row in types, needed only while the parents are being linked.
        std::unordered_map<std::string_view, size_t> at;
        for (auto& [name, parent] : hierarchy) {
            // The size before the push is the index the new entry is about to get: the first row,
            // IfcRoot, gets 0 and the second 1.
            at[name] = types.size();
            types.push_back(EntityType{name, nullptr});
        }
        // A second pass, so that a row may name a supertype listed further down and addresses are
        // taken only when every entry is in place.
        for (size_t i = 0; i < std::size(hierarchy); ++i) {
            // IfcRoot has an empty supertype and keeps its null parent, which is where the walk in
            // isA ends. A supertype without a row of its own makes at() throw out of the first
            // lookup, so adding an entity means adding its supertypes too.
            if (!hierarchy[i].second.empty())
                types[i].parent = &types[at.at(hierarchy[i].second)];
            byUpperName[upper(types[i].name)] = &types[i];
        }
    }

    // Makes the key for both storing and searching, so names match whatever their case: "IfcWall",
    // "ifcwall" and the IFCWALL of a STEP file all become "IFCWALL". It works on ASCII alone and
    // does not depend on the locale.
    template <typename C> static std::string upper(std::basic_string_view<C> name) {
        std::string out(name.size(), ' ');
        for (size_t i = 0; i < name.size(); ++i) {
            C c = name[i];
            // A UTF-16 unit of 0x80 or more becomes '?', which no listed name contains, so such a
            // name finds nothing. Merely narrowing it could forge a match: U+0149 would shrink to
            // 0x49, the letter I.
            out[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c < 0x80 ? char(c) : '?';
        }
        return out;
    }
};

const Table& table() {
    // Built on the first call, and the language makes that initialization happen once even when
    // several threads arrive together. Afterwards the table is only read, so lookups take no lock.
    static const Table t;
    return t;
}

// Shared by the narrow and the UTF-16 overloads of entityType; each call builds a temporary
// upper-case string for the search.
template <typename C> const EntityType* lookup(std::basic_string_view<C> name) {
    const Table& t = table();
    auto it = t.byUpperName.find(Table::upper(name));
    return it == t.byUpperName.end() ? nullptr : it->second;
}

} // namespace

// The entry belongs to the static table: callers don't free it, and may keep it and compare it by
// address, as each name has just one.
const EntityType* entityType(std::string_view name) {
    return lookup(name);
}
const EntityType* entityType(std::u16string_view name) {
    return lookup(name);
}

// A type counts as its own ancestor. IfcDoorStandardCase against IfcElement goes up through
// IfcDoor and IfcBuildingElement and matches on the third step.
bool isA(const EntityType* type, const EntityType* ancestor) {
    if (!ancestor)
        return false;
    // A null type skips the loop and gives false. The walk ends only because the supertype links
    // form no cycle, which new rows must preserve.
    for (; type; type = type->parent)
        if (type == ancestor)
            return true;
    return false;
}

bool isA(std::u16string_view type, std::u16string_view ancestor) {
    // Unknown names become null here, so even two equal names give false when the list lacks them.
    return isA(entityType(type), entityType(ancestor));
}

// True for strict subtypes only: IfcWall passes, while IfcProduct itself, IfcProject and null do
// not.
bool isProduct(const EntityType* type) {
    // Looked up once and kept, which spares a string and a hash search on every call; the table's
    // entries never move.
    static const EntityType* product = entityType(std::string_view("IfcProduct"));
    return type != product && isA(type, product);
}

} // namespace pelorin::ifc
