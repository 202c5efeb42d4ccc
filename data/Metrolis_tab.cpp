#include "data/Metrolis_tab.h"

#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plx.h"

#include "platform/win/Win_tasks.h"

#include <atomic>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

namespace {

// An object id as written: an unsigned decimal; anything else is id 0.
uint64_t objectIdOf(std::string_view s) {
    uint64_t id = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty() ? id : 0;
}

// Reads the entry as the reader meets it, holding one record at a time: the i-th child node of the root
// (its name not checked) is record i, for as many as the root announces; in it, the first child element
// named SecondParam, and in that the first child element named Description. A reader of a part of the
// entry (TXMLParts) reads every record of its part, and raises at a record whose id does not come after
// the one before it: the entry is then read whole, which says what the count or ids hold.
class MapReader : public TXMLReader::Handler {
public:
    enum class Of : uint8_t { Whole, Part };
    explicit MapReader(std::map<uint64_t, MetrolisDataTab>& records, Of of = Of::Whole)
        : records_(records), part_(of == Of::Part) {
        if (part_)
            count_ = std::numeric_limits<int32_t>::max();
    }

    void StartElement(std::string_view name, const TXMLAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1)
            attributes.Read("mapMetroliscount", part_ ? announced_ : count_);
        else if (depth_ == 2)
            startRecord(&attributes);
        else if (depth_ == 3 && inRecord_ && !hasSecond_ && name == "SecondParam")
            readSecond(attributes);
        else if (depth_ == 4 && inSecond_ && !hasDescription_ && name == "Description")
            hasDescription_ = inDescription_ = true;
    }

    void EndElement() override {
        // Only one element of a depth is open at a time: the one read, where one is.
        if (depth_ == 1 && !part_ && index_ < count_)
            throw Exception(position() + u" of " + IntToStr(count_) + u" is missing");
        if (depth_ == 2 && inRecord_)
            endRecord();
        if (depth_ == 3)
            inSecond_ = false;
        if (depth_ == 4)
            inDescription_ = false;
        --depth_;
    }

    // A text beside the records is a record without an OBJECT_ID.
    void Text(std::string_view text) override {
        if (depth_ == 1)
            startRecord(nullptr);
        else if (depth_ == 4 && inDescription_)
            description_.append(text);
    }

    // The number of records the root announces, as a part's reader reads it.
    int32_t announced() const { return announced_; }

private:
    UnicodeString position() const { return u"Metrolismap: record " + IntToStr(index_ + 1); }

    void startRecord(const TXMLAttributes* attributes) {
        if (index_ >= count_) {
            ++index_;
            return; // past the count: not read
        }
        const char* id = attributes ? attributes->Find("OBJECT_ID") : nullptr;
        if (!id)
            throw Exception(position() + u" has no OBJECT_ID");
        id_ = objectIdOf(id);
        // Ids come in ascending order as written, each past the last read.
        bool known = !records_.empty() && id_ <= records_.rbegin()->first && records_.count(id_);
        if (part_ && !records_.empty() && id_ <= records_.rbegin()->first)
            throw Exception(position() + u" does not follow the one before it");
        record_ = known ? records_[id_] : MetrolisDataTab();
        inRecord_ = true;
        hasSecond_ = hasDescription_ = false;
        description_.clear();
    }

    // Each attribute present overwrites its field.
    void readSecond(const TXMLAttributes& a) {
        hasSecond_ = inSecond_ = true;
        MetrolisDataTab& r = record_;
        readText(a, "ExcelFileName", texts_, r.ExcelFileName);
        readFigure(a, "quantity", r.quantity);
        if (int32_t unit = 0; a.Read("unit", unit))
            r.unit = uint8_t(unit);
        readText(a, "elementIFC", texts_, r.elementIFC);
        readText(a, "classMetrolis", texts_, r.classMetrolis);
        readText(a, "BCCA", texts_, r.BCCA);
        readText(a, "unicode", texts_, r.unicode);
        readUnit(a, "unitOfRef", r.unitOfRef);
        readFigure(a, "CO2reference", r.CO2reference);
        readFigure(a, "H2Oreference", r.H2Oreference);
        readFigure(a, "energyReference", r.energyReference);
        readFigure(a, "budgetReference", r.budgetReference);
    }

    // The record is changed only once the whole of it has read, so a bad number leaves it as it was.
    void endRecord() {
        if (!hasSecond_)
            throw Exception(position() + u" has no SecondParam");
        if (!hasDescription_)
            throw Exception(position() + u" has no Description");
        record_.Description = texts_.shareUtf8(description_);
        records_.insert_or_assign(records_.end(), id_, std::move(record_));
        inRecord_ = false;
        ++index_;
    }

    std::map<uint64_t, MetrolisDataTab>& records_;
    bool part_;
    // Records linked from one data row repeat its texts: they share one copy, as when they were linked.
    TextSharer texts_;
    int32_t count_ = 0, announced_ = 0;
    int32_t index_ = 0; // of the root's child node read now
    int depth_ = 0;
    uint64_t id_ = 0;
    MetrolisDataTab record_;
    std::string description_;
    bool inRecord_ = false, hasSecond_ = false, inSecond_ = false, hasDescription_ = false,
         inDescription_ = false;
};

} // namespace

bool unitMatches(const MetrolisDataTab& record, uint8_t measureKind) {
    return unitToString(record.unitOfRef) == measureUnitToString(measureKind);
}

MetrolisDataTab* MetrolisMap::find(uint64_t objectId) {
    auto it = mapMetrolis.find(objectId);
    return it == mapMetrolis.end() ? nullptr : &it->second;
}

const MetrolisDataTab* MetrolisMap::find(uint64_t objectId) const {
    auto it = mapMetrolis.find(objectId);
    return it == mapMetrolis.end() ? nullptr : &it->second;
}

void MetrolisMap::assign(uint64_t objectId, const DataRow& row, const DataSheet& sheet) {
    // Made in its place: a record built apart and copied in cost every text twice, for every object that
    // a row is linked to. Objects come in ascending order from the selection, so the end is the hint that
    // places a new one without a search (any other key is placed by the usual search).
    changed();
    MetrolisDataTab& record = mapMetrolis.try_emplace(mapMetrolis.end(), objectId)->second;
    record = MetrolisDataTab();
    record.ExcelFileName = sheet.ExcelPath;
    record.elementIFC = row.ElementIFC;
    record.classMetrolis = row.classMetrolis;
    record.BCCA = row.BCCA;
    record.unicode = row.uniclass;
    record.Description = row.Description;
    record.unitOfRef = row.unitOfRef;
    record.CO2reference = row.environmentalImpactCO2;
    record.H2Oreference = row.environmentalImpactH2O;
    record.energyReference = row.environmentalImpactEnergy;
    record.budgetReference = row.budget;
    if (row.unitOfRef == 0) {
        record.quantity = 1.0;
        record.unit = uint8_t(viewer::MeasureKind::Count);
    }
}

void MetrolisMap::publish(int32_t pluginId, uint64_t objectId) const {
    const MetrolisDataTab* r = find(objectId);
    if (!r)
        return;
    auto put = [&](const char16_t* name, int32_t kind, const char16_t* text, double number,
                   const char* unit) {
        viewer::PropertyTarget target{objectId, u"Metrolis", name};
        viewer::PropertyNewValue value{name, 0, kind, text, number, unit};
        add_or_change_object_property(pluginId, &target, &value);
    };
    std::u16string whole;
    auto text = [&](const char16_t* name, const SharedText& value) {
        put(name, 0, host_api::wholeText(value.view(), whole), 0.0, nullptr);
    };
    auto number = [&](const char16_t* name, double value, const char* unit) {
        put(name, 1, nullptr, value, unit);
    };
    // Pelorin copies the unit during the call, so one buffer serves every composed unit; these are short
    // enough to stay within the string itself.
    const char* u = unitToChars(r->unitOfRef);
    std::string composed;
    auto per = [&](const char* numerator) {
        composed.assign(numerator).append(1, '/').append(u);
        return composed.c_str();
    };
    number(u"Quantity", r->quantity, r->quantity != 0.0 ? measureUnitToChars(r->unit) : nullptr);
    text(u"Element IFC", r->elementIFC);
    text(u"Class Metrolis", r->classMetrolis);
    text(u"BCCA", r->BCCA);
    text(u"Unicode", r->unicode);
    text(u"Description", r->Description);
    put(u"Unit of ref.", 0, u" ", 0.0, u);
    number(u"CO2 Reference", r->CO2reference, per("t"));
    number(u"CO2 Total", r->CO2reference * r->quantity, "t");
    number(u"H2O Reference", r->H2Oreference, per("m3"));
    number(u"H2O Total", r->H2Oreference * r->quantity, "m3");
    number(u"Energy Reference", r->energyReference, per("MJ"));
    number(u"Energy Total", r->energyReference * r->quantity, "MJ");
    number(u"Budget Reference", r->budgetReference, per("EUR"));
    number(u"Budget Total", r->budgetReference * r->quantity, "EUR");
}

TXMLDocument MetrolisMap::createDocument() {
    return TXMLDocument::Create(u"MetrolisMap");
}

// Written a record at a time, so that only one record is ever held as nodes, and given up as soon as the
// entry passes what a project holds.
bool MetrolisMap::save(TStream& stream) const {
    TXMLDocument document = createDocument();
    IXMLNode root = document.DocumentElement();
    root.SetAttribute(u"mapMetroliscount", UIntToStr(mapMetrolis.size()));
    TXMLPieceWriter out(stream);
    if (mapMetrolis.empty()) {
        out.Write(root);
        return true;
    }
    out.Open(root);
    EntryBudget budget(stream, u"the linked data");
    for (const auto& [id, r] : mapMetrolis) {
        IXMLNode first = root.AddChild(u"FirstParam");
        first.SetAttribute(u"OBJECT_ID", UIntToStr(id));
        IXMLNode e = first.AddChild(u"SecondParam");
        e.SetAttribute(u"ExcelFileName", r.ExcelFileName);
        e.SetAttribute(u"quantity", FloatToStr(r.quantity));
        e.SetAttribute(u"unit", IntToStr(int8_t(r.unit)));
        e.SetAttribute(u"elementIFC", r.elementIFC);
        e.SetAttribute(u"classMetrolis", r.classMetrolis);
        e.SetAttribute(u"BCCA", r.BCCA);
        e.SetAttribute(u"unicode", r.unicode);
        e.SetAttribute(u"unitOfRef", unitToString(r.unitOfRef));
        e.SetAttribute(u"CO2reference", FloatToStr(r.CO2reference));
        e.SetAttribute(u"H2Oreference", FloatToStr(r.H2Oreference));
        e.SetAttribute(u"energyReference", FloatToStr(r.energyReference));
        e.SetAttribute(u"budgetReference", FloatToStr(r.budgetReference));
        e.AddChild(u"Description").SetText(r.Description);
        out.Write(first);
        root.RemoveChild(first);
        budget.wrote();
    }
    out.Close();
    budget.wrote();
    return true;
}

namespace {

// Reads the parts of the entry at once into maps of their own, then moves their records into `records` (an
// empty map) in order, each node as it is. False, with `records` untouched, when a part does not read or
// does not follow the one before it, or when the parts do not hold as many records as the root announces:
// the entry is then read whole, which says why.
bool loadInParts(const TXMLParts& parts, std::map<uint64_t, MetrolisDataTab>& records) {
    std::vector<std::map<uint64_t, MetrolisDataTab>> read(parts.Count());
    int32_t announced = 0; // every part begins with the root's start tag: the first part's is read
    std::atomic<bool> failed = false;
    win::forEachTask(parts.Count(), win::threadsFor(parts.Count()), [&](size_t part, size_t) {
        if (failed.load(std::memory_order_relaxed))
            return;
        try {
            MapReader reader(read[part], MapReader::Of::Part);
            parts.Parse(part, reader);
            if (part == 0)
                announced = reader.announced();
        } catch (const std::exception&) {
            failed = true; // the whole read says why
        }
    });
    if (failed)
        return false;
    size_t total = 0;
    const std::map<uint64_t, MetrolisDataTab>* before = nullptr; // the last part with records
    for (const auto& part : read) {
        if (part.empty())
            continue;
        if (before && part.begin()->first <= before->rbegin()->first)
            return false;
        before = &part;
        total += part.size();
    }
    if (total != size_t(std::max(announced, 0)))
        return false;
    for (auto& part : read)
        while (!part.empty())
            records.insert(records.end(), part.extract(part.begin()));
    return true;
}

} // namespace

bool MetrolisMap::load(TStream& stream, size_t partBytes) {
    changed();
    // A large entry (a map of a million objects takes hundreds of megabytes) read into an empty map is
    // read in parts on every CPU the process may use, a few parts a CPU so that one taken by another
    // program holds up little.
    size_t cpus = win::usableProcessors();
    TXMLParts parts(stream, mapMetrolis.empty() && cpus > 1 ? 4 * cpus : 1, partBytes);
    if (parts.Count() && loadInParts(parts, mapMetrolis))
        return true;
    MapReader reader(mapMetrolis);
    TXMLReader::Parse(parts.Document(), reader);
    return true;
}
