#include "data/Metrolis_tab.h"

#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plx.h"

#include <charconv>
#include <string>

namespace {

// An object id as written: an unsigned decimal; anything else is id 0.
uint64_t objectIdOf(const UnicodeString& text) {
    std::string s = text.toUtf8();
    uint64_t id = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty() ? id : 0;
}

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

bool MetrolisMap::load(TStream& stream) {
    TXMLDocument document;
    document.LoadFromStream(stream);
    IXMLNode root = document.DocumentElement();
    int32_t count = root.HasAttribute(u"mapMetroliscount") ? root.AttributeAsInt(u"mapMetroliscount") : 0;
    IXMLNode node = count > 0 ? root.Child(0) : IXMLNode();
    // Records linked from one data row repeat its texts: they share one copy, as when they were linked.
    TextSharer texts;
    for (int32_t i = 0; i < count; ++i, node = node.NextSibling()) {
        UnicodeString position = u"Metrolismap: record " + IntToStr(i + 1);
        if (!node)
            throw Exception(position + u" of " + IntToStr(count) + u" is missing");
        if (!node.HasAttribute(u"OBJECT_ID"))
            throw Exception(position + u" has no OBJECT_ID");
        uint64_t id = objectIdOf(node.GetAttribute(u"OBJECT_ID"));
        IXMLNode e = node.FindNode(u"SecondParam");
        if (!e)
            throw Exception(position + u" has no SecondParam");
        IXMLNode description = e.FindNode(u"Description");
        if (!description)
            throw Exception(position + u" has no Description");
        // The record is changed only once the whole entry has read, so a bad number leaves it as it was.
        MetrolisDataTab r = mapMetrolis.count(id) ? mapMetrolis[id] : MetrolisDataTab();
        texts.read(e, u"ExcelFileName", r.ExcelFileName);
        readFigure(e, u"quantity", r.quantity);
        if (e.HasAttribute(u"unit"))
            r.unit = uint8_t(e.AttributeAsInt(u"unit"));
        texts.read(e, u"elementIFC", r.elementIFC);
        texts.read(e, u"classMetrolis", r.classMetrolis);
        texts.read(e, u"BCCA", r.BCCA);
        texts.read(e, u"unicode", r.unicode);
        if (e.HasAttribute(u"unitOfRef"))
            r.unitOfRef = stringToUnit(e.GetAttribute(u"unitOfRef"));
        readFigure(e, u"CO2reference", r.CO2reference);
        readFigure(e, u"H2Oreference", r.H2Oreference);
        readFigure(e, u"energyReference", r.energyReference);
        readFigure(e, u"budgetReference", r.budgetReference);
        r.Description = texts.share(description.Text());
        mapMetrolis[id] = r;
    }
    return true;
}
