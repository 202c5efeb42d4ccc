// Property and quantity sets: their values, with the units the file gives them.
#include "platform/pelorin/ifc/Ifc_mapper.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

namespace pelorin::mapping {

// Works out the unit first and the value second, because the type name that wraps a value selects
// the unit. It fills everything in out except the name, which property() has already set.
void Reader::nominal(const Value& value, const Value* ownUnit, Property& out) {
    const Value* v = &value;
    std::string_view type;
    // A typed value is unwrapped only when it holds exactly one item: IFCLENGTHMEASURE(2.5) gives
    // the type name and the Real 2.5. Any other typed value keeps its kind and falls to the
    // default case below, without a value.
    if (v->kind == Kind::Typed && f_.items(*v).size() == 1) {
        type = v->view();
        v = &f_.items(*v)[0];
    }
    Entity measure = type.empty() ? Entity::Unknown : ifc::entityOf(type);
    std::string unit;
    // A unit referred to by the property itself wins over the file's unit for the measure. With
    // neither, the unit text stays empty.
    if (ownUnit && ownUnit->kind == Kind::Ref)
        unit = unitOf(find(ownUnit->ref)).spelling;
    else if (std::string_view unitType = unitTypeOfMeasure(measure); !unitType.empty())
        if (auto it = units_->find(unitType); it != units_->end())
            unit = it->second.spelling;
    out.unit = texts_.narrow(unit);
    switch (v->kind) {
    case Kind::String:
        out.valueKind = viewer::ValueText;
        // scratch_ is overwritten by the next string decoded, so the text has to go into the pool
        // before it is kept.
        step::decodeStepString(v->view(), scratch_);
        out.text = texts_.store(scratch_);
        break;
    case Kind::Integer:
        // An integer literal counts as an integer only when untyped or under these three measures;
        // IFCLENGTHMEASURE(3) becomes a real with the number 3.
        out.valueKind = measure == Entity::IfcInteger || measure == Entity::IfcCountMeasure ||
                                measure == Entity::IfcTimeStamp || type.empty()
                            ? viewer::ValueInteger
                            : viewer::ValueReal;
        out.number = double(v->integer);
        out.text = texts_.store(NumberText(out.number));
        break;
    case Kind::Real: {
        // A count written as 12. is shown as an integer, while 12.5, or a count of 1e15 and
        // beyond, stays real.
        bool integral =
            measure == Entity::IfcCountMeasure && v->real == std::floor(v->real) && std::abs(v->real) < 1e15;
        out.valueKind = integral ? viewer::ValueInteger : viewer::ValueReal;
        out.number = v->real;
        out.text = texts_.store(NumberText(v->real));
        break;
    }
    case Kind::Enum: {
        std::string_view e = v->view();
        if (e == "T" || e == "F") {
            out.valueKind = viewer::ValueBoolean;
            out.number = e == "T" ? 1.0 : 0.0;
            out.text = e == "T" ? u"true" : u"false";
        } else if (e == "U" || e == "UNKNOWN") {
            out.valueKind = viewer::ValueNone;
        } else {
            out.valueKind = viewer::ValueText;
            out.text = texts_.wide(win::fromUtf8(e));
        }
        break;
    }
    default:
        out.valueKind = viewer::ValueNone;
    }
}

// A property of a kind not handled here still comes back, with its name but no value, so the set
// lists it all the same.
Property Reader::property(const step::Instance& p) {
    Property out;
    out.name = name(p, at::IfcProperty::Name);
    Entity type = kind(p);
    if (type == Entity::IfcPropertySingleValue) {
        if (const Value* value = parameter(p, at::IfcPropertySingleValue::NominalValue))
            nominal(*value, parameter(p, at::IfcPropertySingleValue::Unit), out);
    } else if (type == Entity::IfcPropertyEnumeratedValue || type == Entity::IfcPropertyListValue) {
        // The branch reads both types through the list value's index, which holds only while the
        // two indexes agree.
        static_assert(at::IfcPropertyEnumeratedValue::EnumerationValues ==
                      at::IfcPropertyListValue::ListValues);
        // Several values: the first stands for them.
        if (const Value* list = parameter(p, at::IfcPropertyListValue::ListValues)) {
            auto values = f_.items(*list);
            if (!values.empty())
                nominal(values[0],
                        type == Entity::IfcPropertyListValue ? parameter(p, at::IfcPropertyListValue::Unit)
                                                             : nullptr,
                        out);
        }
    } else if (type == Entity::IfcPropertyBoundedValue) {
        const Value* upper = parameter(p, at::IfcPropertyBoundedValue::UpperBoundValue);
        const Value* lower = parameter(p, at::IfcPropertyBoundedValue::LowerBoundValue);
        // The upper bound stands for the range unless it is null: with $ above and 2.0 below, the
        // value is 2.0. Two null bounds end in nominal()'s default case.
        if (upper && lower)
            nominal(upper->isNull() ? *lower : *upper, parameter(p, at::IfcPropertyBoundedValue::Unit), out);
    }
    return out;
}

// The map has to be asked first: takeSet() may move a set read ahead out of its slot, and a second
// take would then parse it again.
const PropertySet* Mapper::propertySet(uint32_t position) {
    if (auto it = propertySets_.find(position); it != propertySets_.end())
        return &it->second;
    return &propertySets_.emplace(position, takeSet(position, SetKind::Properties).set).first->second;
}

// Runs on helper threads as well as for the mapping. The list is allocated from this reader's own
// pool, so that pool's memory has to outlive the set; joinReaders() hands the helpers' pools over
// to the model.
PropertySet Reader::readPropertySet(uint32_t position) {
    const step::Instance& pset = f_.instances()[position];
    PropertySet set(texts_.memory());
    set.name = name(pset, at::IfcPropertySet::Name);
    if (const Value* list = parameter(pset, at::IfcPropertySet::HasProperties)) {
        set.properties.reserve(f_.items(*list).size()); // one allocation, of about the right size
        // References that do not resolve and complex properties are left out, so the list can end
        // up shorter than reserved.
        for (const Value& v : f_.items(*list))
            if (const step::Instance* p = target(pset, &v); p && kind(*p) != Entity::IfcComplexProperty)
                set.properties.push_back(property(*p));
    }
    return set;
}

const QuantitySet* Mapper::quantitySet(uint32_t position) {
    if (auto it = quantitySets_.find(position); it != quantitySets_.end())
        return &it->second;
    return &quantitySets_.emplace(position, takeSet(position, SetKind::Quantities)).first->second;
}

// Each accepted quantity is pushed to both lists together, so the same index means the same
// quantity in either: as the file gives it in the properties, scaled by its unit's factor in the
// quantities.
QuantitySet Reader::readQuantitySet(uint32_t position) {
    static const std::pair<Entity, std::pair<Quantity::Kind, std::string_view>> measured[] = {
        {Entity::IfcQuantityLength, {Quantity::Length, "LENGTHUNIT"}},
        {Entity::IfcQuantityArea, {Quantity::Area, "AREAUNIT"}},
        {Entity::IfcQuantityVolume, {Quantity::Volume, "VOLUMEUNIT"}},
        {Entity::IfcQuantityWeight, {Quantity::Weight, "MASSUNIT"}},
        {Entity::IfcQuantityTime, {Quantity::Time, "TIMEUNIT"}},
        {Entity::IfcQuantityCount, {Quantity::Count, ""}}};
    const step::Instance& qset = f_.instances()[position];
    QuantitySet out{PropertySet(texts_.memory()), List<Quantity>(texts_.memory())};
    out.set.name = name(qset, at::IfcElementQuantity::Name);
    // prefetchMade() checks this flag before it touches the quantity list, which stays empty for
    // property sets.
    out.set.quantities = true;
    if (const Value* list = parameter(qset, at::IfcElementQuantity::Quantities)) {
        out.set.properties.reserve(f_.items(*list).size());
        out.quantities.reserve(f_.items(*list).size());
        for (const Value& v : f_.items(*list)) {
            const step::Instance* q = target(qset, &v);
            if (!q)
                continue;
            Entity type = kind(*q);
            auto found = std::find_if(std::begin(measured), std::end(measured),
                                      [&](auto& m) { return m.first == type; });
            if (found == std::end(measured))
                continue;
            Property p;
            p.name = name(*q, at::IfcPhysicalQuantity::Name);
            const Value* value = parameter(*q, QuantityValue);
            // NAN stands for a value that is absent or not a number; integers are widened to
            // double.
            double number = value && value->kind == Kind::Real      ? value->real
                            : value && value->kind == Kind::Integer ? double(value->integer)
                                                                    : NAN;
            // Skipped before either list is touched, which keeps them in step.
            if (std::isnan(number)) {
                note(*q, "a quantity without a value");
                continue;
            }
            Unit unit;
            if (const Value* own = parameter(*q, at::IfcPhysicalSimpleQuantity::Unit);
                own && own->kind == Kind::Ref)
                unit = unitOf(find(own->ref));
            else if (auto it = units_->find(found->second.second); it != units_->end())
                unit = it->second;
            p.valueKind = found->second.first == Quantity::Count ? viewer::ValueInteger : viewer::ValueReal;
            p.number = number;
            p.text = texts_.store(NumberText(number));
            p.unit = texts_.narrow(found->second.first == Quantity::Count ? "" : unit.spelling);
            out.set.properties.push_back(p);
            // With a factor of 0.001, a length of 2500 gives 2.5 here while its property still
            // shows 2500. Counts are never scaled.
            double si = found->second.first == Quantity::Count ? number : number * unit.factor;
            out.quantities.push_back(Quantity{found->second.first, p.name, si});
        }
    }
    return out;
}

} // namespace pelorin::mapping
