// The instances the mapping starts from, the object tree and the relations that link data to objects.
#include "platform/pelorin/ifc/Ifc_mapper.h"

#include <algorithm>

namespace pelorin::mapping {

void Mapper::gather() {
    const auto& instances = f_.instances();
    // Everything the mapping reads, geometry aside, is parsed at once on several threads, unless the
    // reader parsed it already; only the instances that the mapping starts from, and the sets, are gone
    // through here, in file order.
    auto isSet = [](Entity kind) {
        return kind == Entity::IfcPropertySet || kind == Entity::IfcElementQuantity;
    };
    std::vector<bool> wanted(f_.typeNames().size()), listed(f_.typeNames().size());
    for (size_t id = 0; id < wanted.size(); ++id) {
        std::string_view name = f_.typeNames()[id];
        listed[id] = named(name).category != Category::Other || isSet(kinds_.ofType(id));
        wanted[id] = listed[id] || readAlong(name);
    }
    step::Vector<uint32_t> starts = f_.parseAhead(wanted, listed);
    // Counted first, so that each list takes its memory once: a list of hundreds of thousands grown by
    // doubling is copied, and its memory faulted in, again at every step.
    size_t counts[size_t(Category::ClassificationReference) + 1] = {}, sets = 0;
    for (uint32_t at : starts) {
        Category c = info(instances[at]).category;
        ++counts[size_t(c)];
        sets += c == Category::Other && isSet(kind(instances[at]));
    }
    sets_.reserve(sets);
    products_.reserve(counts[size_t(Category::Product)]);
    projects_.reserve(counts[size_t(Category::Project)]);
    size_t objects = counts[size_t(Category::Product)] + counts[size_t(Category::Project)];
    linked_.reserve(objects);
    links_.reserve(objects);
    for (auto c = size_t(Category::Aggregates); c <= size_t(Category::AssociatesClassification); ++c)
        relations_[c].reserve(counts[c]);
    for (size_t k = 0; k < starts.size(); ++k) {
        if (k + 16 < starts.size())
            f_.prefetchRecord(starts[k + 16]);
        uint32_t at = starts[k];
        Category c = info(instances[at]).category;
        if (c == Category::Other) {
            if (isSet(kind(instances[at])))
                sets_.push_back(at);
            continue;
        }
        // What the mapping starts from is parsed now; a damaged one is no object and relates nothing.
        if (!f_.sound(at))
            continue;
        // An object's id holds the instance number in its low 32 bits; a larger number would take
        // another object's id. Read from the text only in a file that holds one.
        if ((c == Category::Product || c == Category::Project) && f_.highestNumber() > UINT32_MAX &&
            f_.number(instances[at]) > UINT32_MAX) {
            note(instances[at], "instance number too large for an object id (the largest is #4294967295); "
                                "not an object");
            continue;
        }
        switch (c) {
        case Category::Product:
        case Category::Project:
            linked_.push_back(at);
            links_.emplace_back();
            (c == Category::Product ? products_ : projects_).push_back(at);
            break;
        case Category::Classification:
        case Category::ClassificationReference:
            classificationItems_.push_back(at);
            break;
        case Category::Other:
            break;
        default:
            relations_[size_t(c)].push_back(at);
        }
    }
    firstLinked_.assign((instances.size() >> RunShift) + 1, 0);
    for (uint32_t run = 0, i = 0; run < firstLinked_.size(); ++run) {
        while (i < linked_.size() && linked_[i] >> RunShift < run)
            ++i;
        firstLinked_[run] = i;
    }
    parent_.assign(links_.size(), -1);
    childLinks_.reserve(links_.size()); // an object has one parent at most
    treeSet_.resize(links_.size());
    for (size_t i = 0; i < treeSet_.size(); ++i)
        treeSet_[i] = {int32_t(i), 1, int32_t(i)};
}

int32_t Mapper::treeOf(int32_t link) {
    while (treeSet_[size_t(link)].up != link) {
        int32_t& up = treeSet_[size_t(link)].up;
        up = treeSet_[size_t(up)].up; // path halving keeps later look-ups short
        link = up;
    }
    return link;
}

void Mapper::joinTrees(int32_t parentTree, int32_t childTree) {
    int32_t root = treeSet_[size_t(parentTree)].root;
    if (treeSet_[size_t(parentTree)].size < treeSet_[size_t(childTree)].size)
        std::swap(parentTree, childTree);
    treeSet_[size_t(childTree)].up = parentTree;
    treeSet_[size_t(parentTree)].size += treeSet_[size_t(childTree)].size;
    treeSet_[size_t(parentTree)].root = root;
}

void Mapper::relateTree(Category category, size_t relating, size_t related) {
    const step::Vector<uint32_t>& relations = relations_[size_t(category)];
    for (size_t k = 0; k < relations.size(); ++k) {
        prefetch(relations, k, Prefetch::WithReferences);
        uint32_t at = relations[k];
        const step::Instance& rel = f_.instances()[at];
        const step::Instance* parent = target(rel, parameter(rel, relating));
        int64_t p = position(parent);
        Expected expected = category == Category::Aggregates || category == Category::Nests
                                ? Expected::ObjectDefinition
                                : Expected::Product;
        int32_t pi = linkIndex(p);
        if (pi < 0) {
            if (parent)
                notAnObject(rel, *parent, expected);
            continue;
        }
        const Value* list = parameter(rel, related);
        std::span<const Value> items =
            list && list->kind == Kind::List ? f_.items(*list) : std::span<const Value>(list, list ? 1 : 0);
        for (size_t n = 0; n < items.size(); ++n) {
            prefetchItem(items, n);
            const Value& v = items[n];
            const step::Instance* child = target(rel, &v);
            int64_t c = position(child);
            if (c < 0)
                continue;
            int32_t ci = linkIndex(c);
            if (ci < 0) {
                notAnObject(rel, *child, expected);
                continue;
            }
            // A second parent loses the object; so does a parent that would close a loop.
            if (parent_[size_t(ci)] >= 0 || c == p)
                continue;
            // The child has no parent, so it is the root of its tree: it is an ancestor of the parent
            // exactly when it is the root of the parent's tree.
            int32_t parentTree = treeOf(pi);
            if (treeSet_[size_t(parentTree)].root == ci) {
                note(rel,
                     "would make " + step::instanceName(f_.number(*child)) + " its own ancestor; ignored");
                continue;
            }
            joinTrees(parentTree, treeOf(ci));
            parent_[size_t(ci)] = p;
            childLinks_.emplace_back(uint32_t(pi), uint32_t(c));
        }
    }
}

void Mapper::notAnObject(const step::Instance& rel, const step::Instance& named, Expected expected) {
    const ifc::EntityType* entity = info(named).entity;
    if (!entity) {
        size_t at = size_t(position(&named));
        if (counted_.empty())
            counted_.resize(f_.instances().size());
        if (!counted_[at]) {
            counted_[at] = true;
            Unknown& u = unknown_[f_.type(named)];
            if (!u.count++)
                u.first = &named;
        }
    } else if (!(expected == Expected::ObjectDefinition ? ifc::isObjectDefinition(entity)
                                                        : ifc::isProduct(entity))) {
        note(rel, "relates " + step::instanceName(f_.number(named)) + " (" + std::string(f_.type(named)) +
                      "), which is not an object");
    }
}

void Mapper::reportUnknownEntities() {
    std::vector<const Unknown*> kinds;
    for (auto& [type, u] : unknown_)
        kinds.push_back(&u);
    std::sort(kinds.begin(), kinds.end(),
              [](const Unknown* a, const Unknown* b) { return a->first < b->first; });
    for (const Unknown* u : kinds)
        note(*u->first, std::string(f_.type(*u->first)) + " is no product of " +
                            std::string(ifc::schemaName(schema_)) + ": " + std::to_string(u->count) +
                            (u->count == 1 ? " instance" : " instances") + " left out of the model");
}

void Mapper::linkRelation(const step::Instance& rel, Category category) {
    const step::Instance* relating = target(rel, parameter(rel, Relating));
    const Value* related = parameter(rel, RelatedObjects);
    if (!related || related->kind != Kind::List)
        return;
    // IFC4 lets one relation give several property sets at once.
    std::vector<uint32_t>& definitions = definitions_; // its memory is used again
    definitions.clear();
    if (category == Category::DefinesByProperties) {
        const Value* v = parameter(rel, Relating);
        if (v && v->kind == Kind::List) {
            for (const Value& item : f_.items(*v))
                if (const step::Instance* d = target(rel, &item))
                    definitions.push_back(uint32_t(position(d)));
        } else if (relating) {
            definitions.push_back(uint32_t(position(relating)));
        }
    } else if (!relating) {
        return;
    }
    bool shared = f_.items(*related).size() > 1;
    std::span<const Value> items = f_.items(*related);
    for (size_t n = 0; n < items.size(); ++n) {
        prefetchItem(items, n);
        const Value& v = items[n];
        const step::Instance* object = target(rel, &v);
        if (!object)
            continue;
        int64_t at = position(object);
        int32_t li = linkIndex(at);
        // What these relations give data to is an object definition; one the schema does not know is
        // most likely a product of a later schema.
        if (li < 0 && !info(*object).entity)
            notAnObject(rel, *object, Expected::ObjectDefinition);
        if (category == Category::DefinesByProperties) {
            if (li < 0)
                continue;
            for (uint32_t d : definitions) {
                Entity type = kind(f_.instances()[d]);
                if (type == Entity::IfcElementQuantity || type == Entity::IfcPropertySet)
                    linkedSets_.push_back(
                        {uint32_t(li),
                         {d, Links::Set::NotReadAhead, shared, type == Entity::IfcElementQuantity}});
            }
        } else if (category == Category::DefinesByType) {
            if (li >= 0 && !links_[size_t(li)].type)
                links_[size_t(li)].type = uint32_t(position(relating));
        } else if (category == Category::AssociatesMaterial) {
            std::optional<uint32_t>& material =
                li >= 0 ? links_[size_t(li)].material : typeLinks_[uint32_t(at)].material;
            if (!material)
                material = uint32_t(position(relating));
        } else if (category == Category::AssociatesClassification) {
            // A relation straight to a classification has no reference to give.
            if (kind(*relating) != Entity::IfcClassificationReference)
                continue;
            auto& list =
                li >= 0 ? links_[size_t(li)].classifications : typeLinks_[uint32_t(at)].classifications;
            list.push_back(uint32_t(position(relating)));
        }
    }
}

} // namespace pelorin::mapping
