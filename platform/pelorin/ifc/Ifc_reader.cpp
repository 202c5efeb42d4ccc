// The objects, made in tree order with their sets, materials and classifications; and the reader's API.
#include "platform/pelorin/ifc/Ifc_mapper.h"

#include <algorithm>

namespace pelorin {

namespace mapping {

void Mapper::materials(Object& object, const step::Instance& material) {
    auto name = [&](const step::Instance* m) {
        return m ? scratchText(*m, at::IfcMaterial::Name) : std::u16string_view();
    };
    auto add = [&](std::u16string_view name, double thickness) { // the object is at hand: no look-up
        object.materials.push_back(Material{m_.texts().wide(name), thickness});
    };
    auto each = [&](const step::Instance& set, size_t list, auto f) {
        if (const Value* v = parameter(set, list))
            for (const Value& item : f_.items(*v))
                if (const step::Instance* part = target(set, &item))
                    f(*part);
    };
    switch (Entity type = kind(material)) {
    case Entity::IfcMaterial:
        add(name(&material), 0.0);
        break;
    case Entity::IfcMaterialLayerSetUsage:
    case Entity::IfcMaterialLayerSet: {
        const step::Instance* set =
            type == Entity::IfcMaterialLayerSet
                ? &material
                : target(material, parameter(material, at::IfcMaterialLayerSetUsage::ForLayerSet));
        if (!set)
            break;
        auto it = fileUnits_.find("LENGTHUNIT");
        double toMetres = it == fileUnits_.end() ? 1.0 : it->second.factor;
        each(*set, at::IfcMaterialLayerSet::MaterialLayers, [&](const step::Instance& layer) {
            const Value* thickness = parameter(layer, at::IfcMaterialLayer::LayerThickness);
            double t = thickness && thickness->kind == Kind::Real      ? thickness->real
                       : thickness && thickness->kind == Kind::Integer ? double(thickness->integer)
                                                                       : 0.0;
            add(name(target(layer, parameter(layer, at::IfcMaterialLayer::Material))), t * toMetres);
        });
        break;
    }
    case Entity::IfcMaterialList:
        each(material, at::IfcMaterialList::Materials, [&](const step::Instance& m) { add(name(&m), 0.0); });
        break;
    case Entity::IfcMaterialConstituentSet:
    case Entity::IfcMaterialProfileSet:
        // A constituent set and a profile set list their parts, and a part its material, at the same places.
        static_assert(at::IfcMaterialConstituentSet::MaterialConstituents ==
                          at::IfcMaterialProfileSet::MaterialProfiles &&
                      at::IfcMaterialConstituent::Material == at::IfcMaterialProfile::Material);
        each(material, at::IfcMaterialConstituentSet::MaterialConstituents, [&](const step::Instance& part) {
            add(name(target(part, parameter(part, at::IfcMaterialConstituent::Material))), 0.0);
        });
        break;
    case Entity::IfcMaterialProfileSetUsage:
    case Entity::IfcMaterialProfileSetUsageTapering:
        if (const step::Instance* set =
                target(material, parameter(material, at::IfcMaterialProfileSetUsage::ForProfileSet));
            set && kind(*set) == Entity::IfcMaterialProfileSet)
            materials(object, *set);
        break;
    default:
        break;
    }
}

void Mapper::makeObject(uint32_t at, int32_t li, int32_t parent) {
    const step::Instance& inst = f_.instances()[at];
    const TypeInfo& type = info(inst);
    bool project = type.category == Category::Project;
    ObjectSpec& spec = spec_; // its texts' memory is used again
    madeNumbers_[size_t(li)] = uint32_t(f_.number(inst));
    spec.id = (uint64_t(fileIndex_) << 32) | madeNumbers_[size_t(li)];
    spec.kind = project ? 1 : 0;
    if (type.pooled)
        spec.entity.clear();
    else
        spec.entity = type.name;
    const ObjectTexts* texts = preparedTexts(li);
    if (texts) {
        for (std::u16string* t : {&spec.globalId, &spec.name, &spec.description, &spec.objectType, &spec.tag})
            t->clear();
    } else {
        text(inst, at::IfcRoot::GlobalId, spec.globalId);
        text(inst, at::IfcRoot::Name, spec.name);
        text(inst, at::IfcRoot::Description, spec.description);
        text(inst, at::IfcObject::ObjectType, spec.objectType);
        if (ifc::isA(type.entity, element_))
            text(inst, at::IfcElement::Tag, spec.tag);
        else
            spec.tag.clear();
    }
    spec.parent = parent < 0 ? 0 : (uint64_t(fileIndex_) << 32) | madeNumbers_[size_t(parent)];
    Object& object = m_.insert(spec);
    if (type.pooled)
        object.entity = type.pooled;
    else
        type.pooled = object.entity;
    if (texts) {
        object.globalId = texts->globalId;
        object.name = texts->name;
        object.description = texts->description;
        object.objectType = texts->objectType;
        object.tag = ifc::isA(type.entity, element_) ? texts->tag : u"";
    }
    const Links& links = links_[size_t(li)];

    if (project) {
        PropertySet& file = m_.addPropertySet(object.id, u"File");
        m_.addText(file, u"FileName", fileName_);
        m_.addText(file, u"Time Stamp", step::decodeStepString(f_.headerTimeStamp()));
    } else {
        const Value* representation = parameter(inst, at::IfcProduct::Representation);
        object.hasGeometry = representation && representation->kind == Kind::Ref;
    }
    const TypeLinks* typeLinks = nullptr;
    if (links.type)
        if (auto it = typeLinks_.find(*links.type); it != typeLinks_.end())
            typeLinks = &it->second;
    addSets(object, links);
    addMaterials(object, links, typeLinks);
    addClassifications(object, links, typeLinks);
}

void Mapper::addSets(Object& object, const Links& links) {
    std::span<const Links::Set> sets(objectSets_.data() + links.firstSet, links.sets);
    size_t ownSets = object.propertySets.size();
    object.propertySets.reserve(ownSets + sets.size());
    // A set of this object alone is moved in as it was read; a conditional of the shared set and a read one
    // would copy both through a temporary in the default memory.
    for (const Links::Set& p : sets) {
        if (p.quantities)
            continue;
        if (p.shared)
            object.propertySets.push_back(*propertySet(p.position));
        else
            object.propertySets.push_back(takeSet(p).set);
    }
    if (links.type)
        addTypeSets(object, f_.instances()[*links.type], ownSets);
    size_t quantitySets =
        size_t(std::count_if(sets.begin(), sets.end(), [](const Links::Set& q) { return q.quantities; }));
    for (const Links::Set& q : sets) {
        if (!q.quantities)
            continue;
        if (q.shared) {
            const QuantitySet* set = quantitySet(q.position);
            object.propertySets.push_back(set->set);
            object.quantities.insert(object.quantities.end(), set->quantities.begin(), set->quantities.end());
        } else {
            QuantitySet set = takeSet(q);
            object.propertySets.push_back(std::move(set.set));
            if (quantitySets == 1) {
                // Its only list of quantities is taken as it is, in the memory it was read into (which the
                // model keeps as long as its objects): assigning it would copy it, as the two memories
                // differ. A list that more were added to would grow in the memory of a helper still
                // filling it.
                std::destroy_at(&object.quantities);
                std::construct_at(&object.quantities, std::move(set.quantities));
            } else {
                object.quantities.insert(object.quantities.end(), set.quantities.begin(),
                                         set.quantities.end());
            }
        }
    }
    if (const Quantity* v = Model::quantity(object, Quantity::Volume, {u"NetVolume", u"GrossVolume"}))
        object.volume = v->value;
}

void Mapper::addTypeSets(Object& object, const step::Instance& typeObject, size_t ownSets) {
    // The type's sets add to the occurrence's, which win by name.
    size_t ownSetsEnd = object.propertySets.size();
    const Value* list = parameter(typeObject, at::IfcTypeObject::HasPropertySets);
    if (!list)
        return;
    for (const Value& v : f_.items(*list)) {
        const step::Instance* p = target(typeObject, &v);
        if (!p || kind(*p) != Entity::IfcPropertySet)
            continue;
        const PropertySet* set = propertySet(uint32_t(position(p)));
        bool shadowed = false;
        for (size_t own = ownSets; own < ownSetsEnd; ++own)
            shadowed = shadowed || std::u16string_view(object.propertySets[own].name) == set->name;
        if (!shadowed)
            object.propertySets.push_back(*set);
    }
}

void Mapper::addMaterials(Object& object, const Links& links, const TypeLinks* typeLinks) {
    std::optional<uint32_t> material = links.material ? links.material
                                       : typeLinks    ? typeLinks->material
                                                      : std::nullopt;
    if (!material)
        return;
    // What a material gives an object is found once when finding it noted nothing: many objects share
    // one, and finding it again would give the same.
    if (auto it = materialsOf_.find(*material); it != materialsOf_.end()) {
        object.materials.insert(object.materials.end(), it->second.begin(), it->second.end());
        return;
    }
    size_t noted = problems_.size(), damaged = f_.problems().size(), had = object.materials.size();
    materials(object, f_.instances()[*material]);
    if (problems_.size() == noted && f_.problems().size() == damaged)
        materialsOf_.emplace(*material, std::vector<Material>(object.materials.begin() + std::ptrdiff_t(had),
                                                              object.materials.end()));
}

void Mapper::addClassifications(Object& object, const Links& links, const TypeLinks* typeLinks) {
    auto classify = [&](const std::vector<uint32_t>& references) {
        for (uint32_t r : references) {
            uint64_t number = f_.number(f_.instances()[r]);
            if (number <= UINT32_MAX &&
                std::find(object.classificationReferences.begin(), object.classificationReferences.end(),
                          uint32_t(number)) == object.classificationReferences.end())
                m_.classify(object.id, uint32_t(number));
        }
    };
    classify(links.classifications);
    if (typeLinks)
        classify(typeLinks->classifications);
}

void Mapper::orderObjects() {
    // Each parent's children, in relation order: counted, then placed.
    step::Vector<uint32_t> firstChild(links_.size() + 1), children(childLinks_.size());
    for (const auto& [parent, child] : childLinks_)
        ++firstChild[parent + 1];
    for (size_t i = 1; i < firstChild.size(); ++i)
        firstChild[i] += firstChild[i - 1];
    {
        step::Vector<uint32_t> placed(firstChild.begin(), firstChild.end() - 1);
        for (const auto& [parent, child] : childLinks_)
            children[placed[parent]++] = child;
    }
    childLinks_ = {};
    order_.reserve(links_.size());
    std::vector<bool> ordered(links_.size());
    step::Vector<std::pair<uint32_t, int32_t>> pending; // a deep tree must not exhaust the stack
    auto tree = [&](uint32_t root) {
        pending.emplace_back(root, -1);
        while (!pending.empty()) {
            auto [at, parent] = pending.back();
            pending.pop_back();
            auto li = size_t(linkIndex(at));
            ordered[li] = true;
            order_.push_back({at, int32_t(li), parent});
            for (size_t k = firstChild[li + 1]; k-- > firstChild[li];)
                pending.emplace_back(children[k], int32_t(li));
        }
    };
    for (uint32_t at : projects_)
        if (parent_[size_t(linkIndex(at))] < 0)
            tree(at);
    for (uint32_t at : products_)
        if (!ordered[size_t(linkIndex(at))] && parent_[size_t(linkIndex(at))] < 0)
            tree(at);
    // The trees are in the order now: what made them is let go before the objects take memory.
    parent_ = {};
    treeSet_ = {};
}

void Mapper::makeClassifications() {
    for (uint32_t at : classificationItems_) {
        const step::Instance& item = f_.instances()[at];
        uint64_t number = f_.number(item);
        if (number == 0 || number > UINT32_MAX) {
            note(item, "instance number too large for a classification handle; skipped");
            continue;
        }
        if (info(item).category == Category::Classification) {
            m_.addClassification(text(item, at::IfcClassification::Name),
                                 text(item, at::IfcClassification::Edition), uint32_t(number));
        } else {
            const step::Instance* source =
                target(item, parameter(item, at::IfcClassificationReference::ReferencedSource));
            uint64_t parent = source ? f_.number(*source) : 0;
            m_.addReference(parent <= UINT32_MAX ? uint32_t(parent) : 0,
                            text(item, at::IfcClassificationReference::Identification),
                            text(item, at::IfcClassificationReference::Name), uint32_t(number));
        }
    }
}

void Mapper::run(std::u16string_view fileName) {
    fileName_ = fileName;
    gather();
    readUnits();
    win::TasksBeside helpers = readSetsAhead();
    try {
        relateTree(Category::Aggregates, at::IfcRelAggregates::RelatingObject,
                   at::IfcRelAggregates::RelatedObjects);
        relateTree(Category::Contained, at::IfcRelContainedInSpatialStructure::RelatingStructure,
                   at::IfcRelContainedInSpatialStructure::RelatedElements);
        relateTree(Category::Voids, at::IfcRelVoidsElement::RelatingBuildingElement,
                   at::IfcRelVoidsElement::RelatedOpeningElement);
        relateTree(Category::Nests, at::IfcRelNests::RelatingObject, at::IfcRelNests::RelatedObjects);
        for (Category c : {Category::DefinesByProperties, Category::DefinesByType,
                           Category::AssociatesMaterial, Category::AssociatesClassification})
            for (size_t k = 0; k < relations_[size_t(c)].size(); ++k) {
                prefetch(relations_[size_t(c)], k, Prefetch::WithReferences);
                linkRelation(f_.instances()[relations_[size_t(c)][k]], c);
            }
        groupSets();
        makeClassifications();
        orderObjects();
        m_.reserve(order_.size());
        madeNumbers_.resize(links_.size());
        for (size_t k = 0; k < order_.size(); ++k) {
            prefetch(order_, k, Prefetch::Records);
            prefetchMade(k);
            makeObject(order_[k].position, order_[k].link, order_[k].parent);
        }
    } catch (...) {
        stopReaders(helpers);
        throw;
    }
    joinReaders(helpers);
    reportUnknownEntities();
}

} // namespace mapping

bool mappingReads(std::string_view entity) {
    if (mapping::readAlong(entity))
        return true;
    for (ifc::Schema schema : {ifc::Schema::Ifc2x3, ifc::Schema::Ifc4, ifc::Schema::Ifc4x3})
        if (mapping::classify(schema, entity).category != mapping::Category::Other)
            return true;
    return false;
}

std::string unsupportedSchema(const step::File& file) {
    if (file.schemas().empty())
        return "the file names no schema (FILE_SCHEMA)";
    if (ifc::matchSchema(file.schemas().front()).known)
        return {};
    return "unsupported schema '" + std::string(file.schemas().front()) +
           "' (IFC2X3, IFC4 and IFC4X3_ADD2 are read)";
}

void mapIfc(const step::File& file, uint32_t fileIndex, std::u16string_view fileName, Model& model,
            std::vector<step::Problem>& problems) {
    ifc::EntityKinds kinds(file);
    ifc::SchemaMatch match = ifc::matchSchema(file.schemas().empty() ? "" : file.schemas().front());
    if (!match.warning.empty())
        problems.push_back({file.schemaLine(), match.warning});
    model.schema = match.schema;
    mapping::Mapper(file, kinds, match.schema, fileIndex, model, problems).run(fileName);
}

} // namespace pelorin
