// The classification of entity types, and units: their symbols and their factors to the SI units.
#include "platform/pelorin/ifc/Ifc_mapper.h"
#include "platform/win/Windows.h"

#include <cctype>
#include <cmath>

namespace pelorin::mapping {

namespace {

double prefixFactor(std::string_view prefix) {
    static const std::pair<std::string_view, double> prefixes[] = {
        {"EXA", 1e18},  {"PETA", 1e15},  {"TERA", 1e12},   {"GIGA", 1e9},   {"MEGA", 1e6},   {"KILO", 1e3},
        {"HECTO", 1e2}, {"DECA", 1e1},   {"DECI", 1e-1},   {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6},
        {"NANO", 1e-9}, {"PICO", 1e-12}, {"FEMTO", 1e-15}, {"ATTO", 1e-18}};
    for (auto& [name, factor] : prefixes)
        if (name == prefix)
            return factor;
    return 1.0;
}

std::string_view prefixSymbol(std::string_view prefix) {
    static const std::pair<std::string_view, std::string_view> symbols[] = {
        {"EXA", "E"},   {"PETA", "P"},  {"TERA", "T"},  {"GIGA", "G"},  {"MEGA", "M"},  {"KILO", "k"},
        {"HECTO", "h"}, {"DECA", "da"}, {"DECI", "d"},  {"CENTI", "c"}, {"MILLI", "m"}, {"MICRO", "u"},
        {"NANO", "n"},  {"PICO", "p"},  {"FEMTO", "f"}, {"ATTO", "a"}};
    for (auto& [name, symbol] : symbols)
        if (name == prefix)
            return symbol;
    return "";
}

// The symbol of an SI unit name and the power of its prefix (2 for areas, 3 for volumes).
std::pair<std::string, int> siSymbol(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> symbols[] = {
        {"METRE", "m"},           {"SQUARE_METRE", "m2"}, {"CUBIC_METRE", "m3"}, {"GRAM", "g"},
        {"SECOND", "s"},          {"RADIAN", "rad"},      {"STERADIAN", "sr"},   {"KELVIN", "K"},
        {"DEGREE_CELSIUS", "°C"}, {"AMPERE", "A"},        {"VOLT", "V"},         {"WATT", "W"},
        {"NEWTON", "N"},          {"PASCAL", "Pa"},       {"JOULE", "J"},        {"HERTZ", "Hz"},
        {"LUMEN", "lm"},          {"LUX", "lx"},          {"CANDELA", "cd"},     {"MOLE", "mol"},
        {"OHM", "Ohm"},           {"COULOMB", "C"},       {"FARAD", "F"},        {"TESLA", "T"},
        {"WEBER", "Wb"},          {"HENRY", "H"},         {"SIEMENS", "S"},      {"BECQUEREL", "Bq"},
        {"GRAY", "Gy"},           {"SIEVERT", "Sv"}};
    for (auto& [n, symbol] : symbols)
        if (n == name)
            return {std::string(symbol), name == "SQUARE_METRE" ? 2 : name == "CUBIC_METRE" ? 3 : 1};
    std::string lower(name);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return {lower, 1};
}

} // namespace

std::string_view unitTypeOfMeasure(Entity measure) {
    switch (measure) {
    case Entity::IfcLengthMeasure:
    case Entity::IfcPositiveLengthMeasure:
    case Entity::IfcNonNegativeLengthMeasure:
        return "LENGTHUNIT";
    case Entity::IfcAreaMeasure:
        return "AREAUNIT";
    case Entity::IfcVolumeMeasure:
        return "VOLUMEUNIT";
    case Entity::IfcMassMeasure:
        return "MASSUNIT";
    case Entity::IfcPlaneAngleMeasure:
    case Entity::IfcPositivePlaneAngleMeasure:
        return "PLANEANGLEUNIT";
    case Entity::IfcTimeMeasure:
        return "TIMEUNIT";
    case Entity::IfcThermodynamicTemperatureMeasure:
        return "THERMODYNAMICTEMPERATUREUNIT";
    case Entity::IfcLuminousIntensityMeasure:
        return "LUMINOUSINTENSITYUNIT";
    case Entity::IfcElectricCurrentMeasure:
        return "ELECTRICCURRENTUNIT";
    case Entity::IfcElectricVoltageMeasure:
        return "ELECTRICVOLTAGEUNIT";
    case Entity::IfcPowerMeasure:
        return "POWERUNIT";
    case Entity::IfcForceMeasure:
        return "FORCEUNIT";
    case Entity::IfcPressureMeasure:
        return "PRESSUREUNIT";
    case Entity::IfcEnergyMeasure:
        return "ENERGYUNIT";
    case Entity::IfcFrequencyMeasure:
        return "FREQUENCYUNIT";
    default:
        return {};
    }
}

Category categoryOf(Entity entity) {
    switch (entity) {
    case Entity::IfcProject:
        return Category::Project;
    case Entity::IfcRelAggregates:
        return Category::Aggregates;
    case Entity::IfcRelContainedInSpatialStructure:
        return Category::Contained;
    case Entity::IfcRelVoidsElement:
        return Category::Voids;
    case Entity::IfcRelNests:
        return Category::Nests;
    case Entity::IfcRelDefinesByProperties:
        return Category::DefinesByProperties;
    case Entity::IfcRelDefinesByType:
        return Category::DefinesByType;
    case Entity::IfcRelAssociatesMaterial:
        return Category::AssociatesMaterial;
    case Entity::IfcRelAssociatesClassification:
        return Category::AssociatesClassification;
    case Entity::IfcClassification:
        return Category::Classification;
    case Entity::IfcClassificationReference:
        return Category::ClassificationReference;
    default:
        return Category::Other;
    }
}

TypeInfo classify(ifc::Schema schema, std::string_view upper) {
    TypeInfo info;
    info.entity = ifc::entityType(schema, upper);
    info.name = win::fromUtf8(info.entity ? info.entity->name : upper);
    info.category = categoryOf(ifc::entityOf(upper));
    if (info.category == Category::Other && ifc::isProduct(info.entity))
        info.category = Category::Product;
    return info;
}

bool readAlong(std::string_view name) {
    return name.starts_with("IFCPROPERTY") || name.starts_with("IFCQUANTITY") ||
           name == "IFCELEMENTQUANTITY" || name.starts_with("IFCMATERIAL") || name.ends_with("TYPE");
}

Unit Reader::unitOf(const step::Instance* unit, int depth) {
    Unit u;
    if (!unit || depth > 8)
        return u;
    Entity type = kind(*unit);
    if (type == Entity::IfcSIUnit) {
        const Value* prefix = parameter(*unit, at::IfcSIUnit::Prefix);
        const Value* name = parameter(*unit, at::IfcSIUnit::Name);
        std::string_view p = prefix && prefix->kind == Kind::Enum ? prefix->view() : "";
        auto [symbol, power] = siSymbol(name && name->kind == Kind::Enum ? name->view() : "");
        u.spelling = std::string(prefixSymbol(p)) + symbol;
        u.factor = std::pow(prefixFactor(p), power);
        if (name && name->view() == "GRAM")
            u.factor *= 0.001; // the SI unit of mass is the kilogram
    } else if (type == Entity::IfcConversionBasedUnit || type == Entity::IfcConversionBasedUnitWithOffset) {
        u.spelling = win::toUtf8(text(*unit, at::IfcConversionBasedUnit::Name));
        if (const step::Instance* measure =
                target(*unit, parameter(*unit, at::IfcConversionBasedUnit::ConversionFactor))) {
            const Value* v = parameter(*measure, at::IfcMeasureWithUnit::ValueComponent);
            if (v && v->kind == Kind::Typed && f_.items(*v).size() == 1)
                v = &f_.items(*v)[0];
            double value = v && v->kind == Kind::Real      ? v->real
                           : v && v->kind == Kind::Integer ? double(v->integer)
                                                           : 1;
            u.factor =
                value * unitOf(target(*measure, parameter(*measure, at::IfcMeasureWithUnit::UnitComponent)),
                               depth + 1)
                            .factor;
        }
    } else if (type == Entity::IfcContextDependentUnit) {
        u.spelling = win::toUtf8(text(*unit, at::IfcContextDependentUnit::Name));
    }
    return u;
}

void Mapper::readUnits() {
    if (projects_.empty())
        return;
    const step::Instance& project = f_.instances()[projects_.front()];
    const step::Instance* assignment = target(project, parameter(project, at::IfcProject::UnitsInContext));
    if (!assignment)
        return;
    const Value* list = parameter(*assignment, at::IfcUnitAssignment::Units);
    if (!list)
        return;
    for (const Value& v : f_.items(*list)) {
        const step::Instance* unit = target(*assignment, &v);
        if (!unit)
            continue;
        const Value* type = parameter(*unit, at::IfcNamedUnit::UnitType);
        if (type && type->kind == Kind::Enum && !fileUnits_.count(type->view()))
            fileUnits_[type->view()] = unitOf(unit);
    }
}

} // namespace pelorin::mapping
