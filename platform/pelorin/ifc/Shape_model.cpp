// The read of a model's shapes: the products' kinds, their bodies read on several threads under the
// budgets, the threads' parts joined, the openings linked to what they void, and the wholes.
#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Shape_reader.h"

#include "platform/win/Win_tasks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pelorin {

using namespace shape;

namespace {

// A chunk's room, taken whole when it is begun: a part that outgrows it begins another chunk, where a
// growing one copied everything into fresh memory at each doubling.
constexpr size_t ChunkVertices = (size_t(1) << 20) / sizeof(Point3f);
constexpr size_t ChunkIndices = (size_t(1) << 20) / sizeof(uint32_t);

// What one task read: shapes with their vertices relative to their origins, and the openings' volumes.
struct Part {
    std::vector<ObjectShape> shapes; // their chunks numbered within the part
    std::vector<ModelGeometry::Chunk> chunks;
    // The chunk that has room for vertices and indices more, begun when the last has not.
    ModelGeometry::Chunk& roomFor(size_t vertices, size_t indices) {
        if (chunks.empty() || chunks.back().vertices.capacity() - chunks.back().vertices.size() < vertices ||
            chunks.back().indices.capacity() - chunks.back().indices.size() < indices) {
            ModelGeometry::Chunk& chunk = chunks.emplace_back();
            chunk.vertices.reserve(std::max(ChunkVertices, vertices));
            chunk.indices.reserve(std::max(ChunkIndices, indices));
        }
        return chunks.back();
    }
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes; // by opening instance number
    std::vector<uint32_t> products; // of each shape: its product's place in the file's order
    std::vector<std::pair<size_t, std::string>> unread; // by the product's place: what is not drawn
    // The shapes' parts, their cuts and the maps' meshes they use, all numbered within the part.
    std::vector<ShapePart> shapeParts;
    std::vector<Transform> placements;
    std::vector<Cut> cuts;
    std::vector<Plane> planes;
    std::vector<const Mesh*> meshes;
    std::vector<const step::Instance*> sources; // the map of each mesh
    std::unordered_map<const Mesh*, uint32_t> meshNumbers;

    // The parts of a shape read into that mesh, from its origin: a range of its own triangles for each item
    // (or for each run of items with the same cuts), and for each map it uses a range of the map's mesh for
    // each of the map's items, with the cuts of that item alone.
    void addParts(const Mesh& mesh, ObjectShape& shape);

private:
    void addPart(uint32_t meshNumber, size_t first, size_t end, std::span<const std::vector<Plane>> volumes,
                 const Transform* at, ObjectShape& shape);
    // The cuts of this shape's parts by their planes, so that parts with the same cuts share them.
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> cutsOfShape_;
    std::unordered_set<std::string> usesOfShape_;
    std::string key_, lastKey_;
};

void Part::addParts(const Mesh& mesh, ObjectShape& shape) {
    shape.firstPart = uint32_t(shapeParts.size());
    cutsOfShape_.clear();
    usesOfShape_.clear();
    lastKey_.clear();
    auto end = [](const std::vector<size_t>& starts, size_t k, size_t last) {
        return k + 1 < starts.size() ? starts[k + 1] : last;
    };
    size_t u = 0;
    for (size_t k = 0; k < mesh.itemStarts.size(); ++k) {
        std::span<const std::vector<Plane>> own(mesh.cuts.data() + mesh.itemCuts[k],
                                                end(mesh.itemCuts, k, mesh.cuts.size()) - mesh.itemCuts[k]);
        addPart(ShapePart::Own, mesh.itemStarts[k], end(mesh.itemStarts, k, mesh.indices.size()), own,
                nullptr, shape);
        for (; u < mesh.uses.size() && mesh.uses[u].item == k; ++u) {
            const MeshUse& use = mesh.uses[u];
            const Mesh& m = *use.mesh;
            auto [known, added] = meshNumbers.try_emplace(&m, uint32_t(meshes.size()));
            if (added) {
                meshes.push_back(&m);
                sources.push_back(use.source);
            }
            for (size_t j = 0; j < m.itemStarts.size(); ++j) {
                size_t cut = m.itemCuts[j];
                addPart(known->second, m.itemStarts[j], end(m.itemStarts, j, m.indices.size()),
                        std::span<const std::vector<Plane>>(m.cuts.data() + cut,
                                                            end(m.itemCuts, j, m.cuts.size()) - cut),
                        &use.at, shape);
            }
        }
    }
    shape.parts = uint32_t(shapeParts.size()) - shape.firstPart;
}

void Part::addPart(uint32_t meshNumber, size_t first, size_t end, std::span<const std::vector<Plane>> volumes,
                   const Transform* at, ObjectShape& shape) {
    if (end <= first)
        return;
    // The volumes placed, each once, those with a number that is not finite left out; as bytes, so that
    // equal lists are found.
    std::vector<std::vector<Plane>> placedVolumes;
    key_.clear();
    for (const std::vector<Plane>& volume : volumes) {
        std::vector<Plane> v;
        for (const Plane& c : volume)
            v.push_back(at ? placed(c, *at) : c);
        if (std::any_of(v.begin(), v.end(), [](const Plane& c) {
                return !finite({c.nx, c.ny, c.nz}) || !std::isfinite(c.d);
            }))
            continue;
        if (std::any_of(placedVolumes.begin(), placedVolumes.end(), [&](const std::vector<Plane>& known) {
                return known.size() == v.size() &&
                       std::memcmp(known.data(), v.data(), v.size() * sizeof(Plane)) == 0;
            }))
            continue;
        key_ += std::to_string(v.size()) + ":";
        key_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(Plane));
        placedVolumes.push_back(std::move(v));
    }
    Transform placement = at ? *at : Transform{};
    // A map's range used again where it was used already, cut alike (one mapped item listed many times),
    // draws nothing more.
    if (at) {
        std::string use(reinterpret_cast<const char*>(&placement), sizeof placement);
        for (size_t v : {size_t(meshNumber), first, end})
            use.append(reinterpret_cast<const char*>(&v), sizeof v);
        if (!usesOfShape_.insert(use + key_).second)
            return;
    }
    // A range that follows the last part's in the same mesh, placed alike and cut alike, extends it.
    if (shapeParts.size() > shape.firstPart) {
        ShapePart& last = shapeParts.back();
        if (last.mesh == meshNumber && last.firstIndex + last.indices == first && key_ == lastKey_ &&
            (!at || std::memcmp(&placements[last.placement], &placement, sizeof(Transform)) == 0)) {
            last.indices += uint32_t(end - first);
            return;
        }
    }
    auto [known, added] =
        cutsOfShape_.try_emplace(key_, uint32_t(cuts.size()), uint32_t(placedVolumes.size()));
    if (added)
        for (const std::vector<Plane>& v : placedVolumes) {
            cuts.push_back({uint32_t(planes.size()), uint32_t(v.size())});
            planes.insert(planes.end(), v.begin(), v.end());
        }
    ShapePart part;
    part.mesh = meshNumber;
    part.firstIndex = uint32_t(first);
    part.indices = uint32_t(end - first);
    part.firstCut = known->second.first;
    part.cuts = known->second.second;
    if (at) {
        part.placement = uint32_t(placements.size());
        placements.push_back(placement);
    }
    shapeParts.push_back(part);
    lastKey_ = key_;
}

// What a product's shape costs the model's budget, and whether it was read.
struct ProductCost {
    enum State : uint8_t { Unread, Read, PastOwnBudget };
    size_t triangles = 0, planes = 0;
    State state = Unread;
};

// The products read so far from the file's start, one after the other, and what they left of the model's
// budget; and where that budget ends: at the first product that would take it past it. A product past its
// own budget costs nothing, unless what is left of the model's is less than that: read under a lower limit
// it would have ended as well, so that it ends the model's budget whatever limit it was read under.
class ReadPrefix {
public:
    ReadPrefix(const std::vector<ProductCost>& costs, const ShapeBudget& budget)
        : costs_(costs), budget_(budget), done_(costs.size()), ends_(costs.size()) {}
    // What is left of the model's budget after the products read from the start, or nothing once it has
    // ended.
    std::pair<size_t, size_t> left() {
        std::lock_guard hold(lock_);
        if (ends_ < costs_.size())
            return {0, 0};
        return {budget_.triangles - triangles_, budget_.cutPlanes - planes_};
    }
    void done(size_t k) {
        std::lock_guard hold(lock_);
        done_[k] = true;
        while (next_ < costs_.size() && ends_ == costs_.size() && done_[next_])
            take(next_++);
    }
    // Where the model's budget ended, or the count of products when it did not; every product up to there
    // must be done.
    size_t ends() {
        std::lock_guard hold(lock_);
        while (next_ < costs_.size() && ends_ == costs_.size()) {
            if (costs_[next_].state == ProductCost::Unread)
                ends_ = next_; // not reached: the budget ended before it
            else
                take(next_++);
        }
        return ends_;
    }

private:
    void take(size_t k) {
        const ProductCost& cost = costs_[k];
        size_t triangles = budget_.triangles - triangles_, planes = budget_.cutPlanes - planes_;
        bool past = cost.state == ProductCost::PastOwnBudget;
        if (past ? triangles <= budget_.shapeTriangles || planes <= budget_.shapeCutPlanes
                 : cost.triangles > triangles || cost.planes > planes) {
            ends_ = k;
            return;
        }
        if (!past)
            triangles_ += cost.triangles, planes_ += cost.planes;
    }

    const std::vector<ProductCost>& costs_;
    ShapeBudget budget_;
    std::mutex lock_;
    std::vector<bool> done_;
    size_t next_ = 0, ends_, triangles_ = 0, planes_ = 0;
};

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The one line that says how many shapes the budgets left out: those past their own, each, and from which
// product on the model's took no more.
std::string pastBudgets(const ShapeBudget& budget, size_t pastOwn, size_t pastModel, uint64_t firstPast) {
    std::string line = "shapes past the budgets:";
    if (pastOwn)
        line += " " + std::to_string(pastOwn) + (pastOwn == 1 ? " needs" : " need") + " more than " +
                std::to_string(budget.shapeTriangles) + " triangles or " +
                std::to_string(budget.shapeCutPlanes) + " cutting planes" + (pastModel ? ";" : "");
    if (pastModel)
        line += " the model's need more than " + std::to_string(budget.triangles) + " triangles or " +
                std::to_string(budget.cutPlanes) + " cutting planes from #" + std::to_string(firstPast) +
                " on, " + counted(pastModel, "product", "products") + " left out";
    return line;
}

// The one line that says which bodies are not drawn, by construct, the most frequent first.
std::string notDrawn(const std::vector<std::string>& constructs) {
    std::unordered_map<std::string, size_t> counts;
    for (const std::string& c : constructs)
        ++counts[c];
    std::vector<std::pair<std::string, size_t>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string line = counted(constructs.size(), "product", "products") + " not drawn: ";
    for (size_t k = 0; k < sorted.size(); ++k)
        line += (k ? ", " : "") + (sorted.size() > 1 ? std::to_string(sorted[k].second) + " " : "") +
                sorted[k].first;
    return line;
}

// The radians of the file's plane angle unit: a unit converted from radians (degrees, most often), else
// radians themselves.
double angleUnit(const step::File& file, const std::vector<uint32_t>& units) {
    for (uint32_t named : units) {
        auto p = file.parameters(file.instances()[named]);
        const Value* type = parameter(p, at::IfcNamedUnit::UnitType);
        const Value* conversion = parameter(p, at::IfcConversionBasedUnit::ConversionFactor);
        if (!type || type->kind != Kind::Enum || type->view() != "PLANEANGLEUNIT" || !conversion ||
            conversion->kind != Kind::Ref)
            continue;
        int64_t measure = file.position(conversion->ref);
        if (measure < 0 ||
            step::File::state(file.instances()[size_t(measure)]) != step::Instance::State::Parsed)
            continue;
        auto m = file.parameters(file.instances()[size_t(measure)]);
        const Value* v = parameter(m, at::IfcMeasureWithUnit::ValueComponent);
        if (v && v->kind == Kind::Typed && v->items[1].length > 0)
            v = &v->items[1].items[0];
        double factor = v && v->kind == Kind::Real      ? v->real
                        : v && v->kind == Kind::Integer ? double(v->integer)
                                                        : 0;
        if (std::isfinite(factor) && factor > 0)
            return factor;
    }
    return 1;
}

// A whole whose parts carry bodies (a roof of slabs, a stair of flights, an assembly, a wall of layers) is
// not drawn over them: it keeps the corners of their box after their cuts, for a view fitted to it. One
// without a body of its own whose parts draw nothing (not read, past the budget, or none themselves) is
// not drawn either: its placement's point would stand for a body that its parts hold.
void drawPartsForWholes(const step::File& file, const std::vector<uint32_t>& aggregates, uint32_t fileIndex,
                        const std::vector<bool>& elements, ModelGeometry& geometry) {
    std::unordered_map<uint64_t, std::vector<uint64_t>> partsOf;
    for (uint32_t relation : aggregates) {
        auto p = file.parameters(file.instances()[relation]);
        const Value* whole = parameter(p, at::IfcRelAggregates::RelatingObject);
        const Value* parts = parameter(p, at::IfcRelAggregates::RelatedObjects);
        if (whole && parts && whole->kind == Kind::Ref && parts->kind == Kind::List)
            for (const Value& v : step::File::items(*parts))
                if (v.kind == Kind::Ref)
                    partsOf[whole->ref].push_back(v.ref);
    }
    // The bodies under a whole, its parts' parts' too; a chain of wholes is followed so far and no further.
    std::unordered_map<uint64_t, Box3> boxes;
    auto bodiesUnder = [&](auto& self, uint64_t whole, int depth) -> Box3 {
        if (auto it = boxes.find(whole); it != boxes.end())
            return it->second;
        Box3 box;
        auto parts = partsOf.find(whole);
        if (parts == partsOf.end() || depth > MaxDepth)
            return box;
        for (uint64_t part : parts->second) {
            if (const ObjectShape* s = geometry.find(uint64_t(fileIndex) << 32 | part); s && !s->point)
                geometry.keptPoints(*s, [&](const Point3f& v) {
                    box.add({s->origin.x + v.x, s->origin.y + v.y, s->origin.z + v.z});
                });
            Box3 under = self(self, part, depth + 1);
            if (!under.empty())
                box.add(under.lo), box.add(under.hi);
        }
        boxes.emplace(whole, box);
        return box;
    };
    std::vector<std::pair<ObjectShape*, Box3>> wholes;
    std::vector<uint64_t> gone; // the points of wholes whose parts draw nothing
    for (const auto& [whole, parts] : partsOf) {
        ObjectShape* s = const_cast<ObjectShape*>(geometry.find(uint64_t(fileIndex) << 32 | whole));
        int64_t at = s ? file.position(whole) : -1;
        if (at < 0 || !elements[file.instances()[size_t(at)].typeId])
            continue;
        if (Box3 box = bodiesUnder(bodiesUnder, whole, 0); !box.empty())
            wholes.emplace_back(s, box);
        else if (s->point)
            gone.push_back(s->id);
    }
    if (!wholes.empty()) {
        ModelGeometry::Chunk& chunk = geometry.chunks.emplace_back();
        chunk.vertices.reserve(wholes.size() * 8);
        for (auto& [s, box] : wholes) {
            *s = {s->id, s->origin, uint32_t(geometry.chunks.size() - 1), uint32_t(chunk.vertices.size()), 8};
            s->whole = true;
            for (int c = 0; c < 8; ++c)
                chunk.vertices.push_back({float((c & 1 ? box.hi.x : box.lo.x) - s->origin.x),
                                          float((c & 2 ? box.hi.y : box.lo.y) - s->origin.y),
                                          float((c & 4 ? box.hi.z : box.lo.z) - s->origin.z)});
        }
    }
    // Taken out last, once the wholes no longer point into the shapes; those left keep their order.
    if (!gone.empty()) {
        std::sort(gone.begin(), gone.end());
        std::erase_if(geometry.shapes, [&](const ObjectShape& s) {
            return std::binary_search(gone.begin(), gone.end(), s.id);
        });
    }
}

// One read of a model's shapes, step by step.
class ModelRead {
public:
    ModelRead(const step::File& file, uint32_t fileIndex, const ShapeBudget& budget)
        : file(file), kinds(file), fileIndex(fileIndex), budget(budget) {}

    // What each of the file's entity types is to the read: a product, an element drawn as a point without
    // a body, an opening, a slab; parsed ahead, or listed.
    void classify(ifc::Schema schema);
    // Parses the geometry ahead and lists the products, the voids, the aggregates and the units.
    void parseAhead();
    // Reads the products' bodies on several threads, under the budgets.
    void readProducts();
    // The threads' parts joined into one geometry, what lies past the model's budget left out.
    std::shared_ptr<ModelGeometry> joinParts();
    // The openings that void an element are cut out of all of it.
    void linkOpenings(ModelGeometry& geometry);
    void drawWholes(ModelGeometry& geometry) const {
        drawPartsForWholes(file, aggregates, fileIndex, points, geometry);
    }
    void warn(std::vector<std::string>& warnings) const;

private:
    // Where the instances of a kind listed beside the products go, or null for a kind not listed.
    std::vector<uint32_t>* listOf(E kind) {
        switch (kind) {
        case E::IfcRelVoidsElement:
            return &voids;
        case E::IfcRelAggregates:
            return &aggregates;
        case E::IfcConversionBasedUnit:
            return &units;
        default:
            return nullptr;
        }
    }
    void readProduct(size_t k, size_t worker);
    // Keeps a product's shape read into the mesh in the worker's part, with its cost; number: the
    // product's instance number.
    void store(size_t k, const step::Instance& p, uint32_t number, const Mesh& mesh,
               const Transform& placement, Part& part, ProductCost& cost);

    const step::File& file;
    ifc::EntityKinds kinds;
    uint32_t fileIndex;
    ShapeBudget budget;
    std::vector<bool> wanted, listed, products, points, openings, slabs; // by type id
    std::vector<uint32_t> productAt, voids, aggregates, units;
    double angles = 1;
    std::vector<ProductCost> costs;
    std::atomic<size_t> heldTriangles{0}, heldPlanes{0};
    std::optional<ReadPrefix> prefix;
    std::vector<Part> parts;
    std::vector<std::unique_ptr<BodyReader>> readers;
    std::vector<Mesh> meshes;
    size_t ends = 0, pastOwn = 0;
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes; // by opening
    std::vector<std::string> unread;
};

void ModelRead::classify(ifc::Schema schema) {
    const auto& names = file.typeNames();
    for (std::vector<bool>* c : {&wanted, &listed, &products, &points, &openings, &slabs})
        c->resize(names.size());
    const ifc::EntityType* element = ifc::entityType(schema, ifc::entityName(E::IfcElement));
    const ifc::EntityType* opening =
        ifc::entityType(schema, ifc::entityName(E::IfcFeatureElementSubtraction));
    for (size_t id = 0; id < names.size(); ++id) {
        const ifc::EntityType* entity = ifc::entityType(schema, names[id]);
        products[id] = ifc::isProduct(entity);
        points[id] = ifc::isA(entity, element) && !ifc::isA(entity, opening);
        openings[id] = ifc::isA(entity, opening);
        E k = kinds.ofType(id);
        slabs[id] = isAny(k, {E::IfcSlab, E::IfcSlabStandardCase, E::IfcSlabElementedCase});
        wanted[id] = ifc::readAhead(k);
        listed[id] = products[id] || listOf(k);
    }
}

void ModelRead::parseAhead() {
    step::Vector<uint32_t> positions = file.parseAhead(wanted, listed);
    for (uint32_t at : positions) {
        const step::Instance& i = file.instances()[at];
        if (step::File::state(i) != step::Instance::State::Parsed || i.typeId == step::File::ManyTypes)
            continue;
        if (std::vector<uint32_t>* list = products[i.typeId] ? &productAt : listOf(kinds.of(i)))
            list->push_back(at);
    }
    angles = angleUnit(file, units);
}

void ModelRead::readProducts() {
    // Products are handed out one by one in the file's order, and none is begun once what was read passes
    // the model's budget: those read are the file's first, so that where the budget ends is known from them
    // alone, whichever thread read what; and what lies past it is never read or kept.
    costs.resize(productAt.size());
    prefix.emplace(costs, budget);
    size_t threads = win::threadsFor(productAt.size());
    parts.resize(threads);
    readers.resize(threads);
    meshes.resize(threads);
    win::forEachTask(productAt.size(), threads, [&](size_t k, size_t worker) { readProduct(k, worker); });
    ends = prefix->ends();
    for (size_t k = 0; k < ends; ++k)
        pastOwn += costs[k].state == ProductCost::PastOwnBudget;
}

void ModelRead::readProduct(size_t k, size_t worker) {
    if (heldTriangles > budget.triangles || heldPlanes > budget.cutPlanes)
        return;
    if (!readers[worker])
        readers[worker] = std::make_unique<BodyReader>(file, kinds, budget, angles);
    BodyReader& reader = *readers[worker];
    Part& part = parts[worker];
    Mesh& mesh = meshes[worker];
    const step::Instance& p = file.instances()[productAt[k]];
    ProductCost& cost = costs[k];
    cost.state = ProductCost::Read;
    // What the products before it left of the model's budget is at most what those read so far left.
    auto [leftTriangles, leftPlanes] = prefix->left();
    reader.limit(leftTriangles, leftPlanes);
    // The cost is known to the others once this product is done, however it ends.
    struct Done {
        ReadPrefix& prefix;
        size_t k;
        ~Done() { prefix.done(k); }
    } done{*prefix, k};
    mesh.clear();
    Transform placement;
    bool read =
        reader.product(p, points[p.typeId] ? WithoutBody::Point : WithoutBody::Nothing,
                       openings[p.typeId] ? MappedItems::Copied : MappedItems::Shared, mesh, placement);
    uint64_t number = file.number(p);
    if (reader.ended())
        cost.state = ProductCost::PastOwnBudget;
    else if (!reader.unread().empty())
        part.unread.emplace_back(k, reader.unread());
    if (!read || number > UINT32_MAX || !finite(placement.o))
        return;
    // A body beyond what floats hold around its placement (a damaged number) is not drawn. A map's
    // mesh lies in its box, and a placed box within the corners of the box placed.
    auto near = [&](Vec3 v) {
        return finite(v) && length(v - placement.o) < 1e30;
    };
    if (!std::all_of(mesh.vertices.begin(), mesh.vertices.end(), near) ||
        !std::all_of(mesh.uses.begin(), mesh.uses.end(), [&](const MeshUse& use) {
            for (int c = 0; c < 8; ++c)
                if (!near(use.at.apply(use.mesh->box.corner(c))))
                    return false;
            return true;
        })) {
        part.unread.emplace_back(k, "bodies beyond the numbers a view can place");
        return;
    }
    for (const auto& v : mesh.cuts)
        cost.planes += v.size();
    cost.triangles = mesh.indices.size() / 3;
    for (const MeshUse& use : mesh.uses) {
        cost.triangles += use.mesh->indices.size() / 3;
        for (const auto& v : use.mesh->cuts)
            cost.planes += v.size();
    }
    store(k, p, uint32_t(number), mesh, placement, part, cost);
}

void ModelRead::store(size_t k, const step::Instance& p, uint32_t number, const Mesh& mesh,
                      const Transform& placement, Part& part, ProductCost& cost) {
    ObjectShape shape;
    shape.id = uint64_t(fileIndex) << 32 | number;
    shape.origin = {placement.o.x, placement.o.y, placement.o.z};
    const Value* kind =
        slabs[p.typeId] ? parameter(file.parameters(p), at::IfcSlab::PredefinedType) : nullptr;
    shape.roof = kind && kind->kind == Kind::Enum && kind->view() == "ROOF";
    bool point = mesh.indices.empty() && mesh.uses.empty();
    ModelGeometry::Chunk& chunk = part.roomFor(point ? 1 : mesh.vertices.size(), mesh.indices.size());
    shape.chunk = uint32_t(part.chunks.size() - 1);
    shape.firstVertex = uint32_t(chunk.vertices.size());
    shape.firstIndex = uint32_t(chunk.indices.size());
    if (point) {
        shape.point = true;
        shape.vertices = 1;
        chunk.vertices.push_back({});
    } else {
        shape.vertices = uint32_t(mesh.vertices.size());
        shape.indices = uint32_t(mesh.indices.size());
        for (const Vec3& v : mesh.vertices)
            chunk.vertices.push_back(
                {float(v.x - placement.o.x), float(v.y - placement.o.y), float(v.z - placement.o.z)});
        chunk.indices.insert(chunk.indices.end(), mesh.indices.begin(), mesh.indices.end());
        if (openings[p.typeId]) {
            std::vector<std::vector<Plane>>& volumes = part.volumes[number];
            convexVolumes(mesh.vertices, mesh.indices, mesh.itemStarts, volumes);
            // Within the shape's budget of planes, or it cuts nothing.
            size_t kept = 0, planes = 0;
            while (kept < volumes.size() && planes + volumes[kept].size() <= budget.shapeCutPlanes)
                planes += volumes[kept++].size();
            if (kept < volumes.size()) {
                cost.state = ProductCost::PastOwnBudget;
                kept = planes = 0;
            }
            volumes.resize(kept);
            cost.planes += planes;
        }
        part.addParts(mesh, shape);
    }
    part.shapes.push_back(shape);
    part.products.push_back(uint32_t(k));
    heldTriangles += cost.triangles;
    heldPlanes += cost.planes;
}

std::shared_ptr<ModelGeometry> ModelRead::joinParts() {
    auto geometry = std::make_shared<ModelGeometry>();
    // A map's mesh that several parts read is kept once.
    std::unordered_map<const step::Instance*, uint32_t> meshOf;
    size_t shapes = 0, chunks = 0;
    for (const Part& part : parts) {
        shapes += part.shapes.size();
        chunks += part.chunks.size();
    }
    geometry->shapes.reserve(shapes);
    geometry->chunks.reserve(chunks);
    for (size_t worker = 0; worker < parts.size(); ++worker) {
        Part& part = parts[worker];
        auto first = uint32_t(geometry->chunks.size()), firstPart = uint32_t(geometry->parts.size()),
             firstCut = uint32_t(geometry->cuts.size()), firstPlane = uint32_t(geometry->planes.size()),
             firstPlacement = uint32_t(geometry->placements.size());
        for (ObjectShape& shape : part.shapes) {
            shape.chunk += first;
            shape.firstPart += firstPart;
        }
        // What lies past the model's budget is left out: its triangles stay unused in their chunks.
        size_t kept = 0;
        for (size_t k = 0; k < part.shapes.size(); ++k)
            if (part.products[k] < ends)
                part.shapes[kept++] = part.shapes[k];
            else
                part.volumes.erase(part.shapes[k].id & 0xFFFFFFFFu);
        part.shapes.resize(kept);
        std::vector<uint32_t> meshes;
        for (size_t m = 0; m < part.meshes.size(); ++m) {
            auto [known, added] = meshOf.try_emplace(part.sources[m], uint32_t(geometry->meshes.size()));
            if (added) {
                SharedMesh& shared = geometry->meshes.emplace_back();
                shared.vertices = part.meshes[m]->vertices;
                shared.indices = part.meshes[m]->indices;
            }
            meshes.push_back(known->second);
        }
        for (ShapePart& p : part.shapeParts) {
            p.firstCut += firstCut;
            if (p.mesh != ShapePart::Own) {
                p.mesh = meshes[p.mesh];
                p.placement += firstPlacement;
            }
        }
        geometry->placements.insert(geometry->placements.end(), part.placements.begin(),
                                    part.placements.end());
        geometry->parts.insert(geometry->parts.end(), part.shapeParts.begin(), part.shapeParts.end());
        for (Cut& c : part.cuts)
            c.firstPlane += firstPlane;
        geometry->cuts.insert(geometry->cuts.end(), part.cuts.begin(), part.cuts.end());
        geometry->planes.insert(geometry->planes.end(), part.planes.begin(), part.planes.end());
        geometry->shapes.insert(geometry->shapes.end(), part.shapes.begin(), part.shapes.end());
        for (ModelGeometry::Chunk& chunk : part.chunks)
            geometry->chunks.push_back(std::move(chunk));
        for (auto& [number, v] : part.volumes)
            volumes.emplace(number, std::move(v));
        for (auto& [k, construct] : part.unread)
            if (k < ends)
                unread.push_back(std::move(construct));
        part = {};
        // The maps' meshes its part used are copied: what its reader kept goes back before the next is
        // merged.
        readers[worker].reset();
    }
    std::sort(geometry->shapes.begin(), geometry->shapes.end(),
              [](const ObjectShape& a, const ObjectShape& b) { return a.id < b.id; });
    return geometry;
}

void ModelRead::linkOpenings(ModelGeometry& geometry) {
    // The openings that void an element are cut out of all of it.
    std::unordered_map<uint64_t, std::vector<uint64_t>> openingsOf;
    for (uint32_t relation : voids) {
        auto p = file.parameters(file.instances()[relation]);
        const Value* element = parameter(p, at::IfcRelVoidsElement::RelatingBuildingElement);
        const Value* opening = parameter(p, at::IfcRelVoidsElement::RelatedOpeningElement);
        if (element && opening && element->kind == Kind::Ref && opening->kind == Kind::Ref)
            openingsOf[element->ref].push_back(opening->ref);
    }
    auto stored = [&](const std::vector<Plane>& planes) {
        Cut c{uint32_t(geometry.planes.size()), uint32_t(planes.size())};
        geometry.planes.insert(geometry.planes.end(), planes.begin(), planes.end());
        return c;
    };
    // An opening's planes are kept once, however many elements it voids.
    std::unordered_map<uint64_t, std::vector<Cut>> openingCuts;
    for (ObjectShape& s : geometry.shapes) {
        if (s.point)
            continue;
        s.firstCut = uint32_t(geometry.cuts.size());
        if (auto it = openingsOf.find(s.id & 0xFFFFFFFFu); it != openingsOf.end())
            for (uint64_t o : it->second)
                if (auto v = volumes.find(o); v != volumes.end()) {
                    auto [kept, first] = openingCuts.try_emplace(o);
                    if (first)
                        for (const auto& planes : v->second)
                            kept->second.push_back(stored(planes));
                    geometry.cuts.insert(geometry.cuts.end(), kept->second.begin(), kept->second.end());
                }
        s.cuts = uint32_t(geometry.cuts.size()) - s.firstCut;
    }
}

void ModelRead::warn(std::vector<std::string>& warnings) const {
    if (pastOwn || ends < productAt.size())
        warnings.push_back(
            pastBudgets(budget, pastOwn, productAt.size() - ends,
                        ends < productAt.size() ? file.number(file.instances()[productAt[ends]]) : 0));
    if (!unread.empty())
        warnings.push_back(notDrawn(unread));
}

} // namespace

std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex, std::vector<std::string>* warnings,
                                                  const ShapeBudget& budget) {
    ModelRead read(file, fileIndex, budget);
    read.classify(schema);
    read.parseAhead();
    read.readProducts();
    std::shared_ptr<ModelGeometry> geometry = read.joinParts();
    read.linkOpenings(*geometry);
    read.drawWholes(*geometry);
    if (warnings)
        read.warn(*warnings);
    return geometry;
}

} // namespace pelorin
