#include "data/Data_structures.h"

#include "plugin/frame/Plx.h"

#include <algorithm>
#include <cmath>

namespace {

void readRow(const IXMLNode& e, size_t index, DataRow& row, TextSharer& texts) {
    texts.read(e, u"ElementIFC", row.ElementIFC);
    texts.read(e, u"classMetrolis", row.classMetrolis);
    texts.read(e, u"BCCA", row.BCCA);
    texts.read(e, u"uniclass", row.uniclass);
    if (e.HasAttribute(u"unitOfRef"))
        row.unitOfRef = stringToUnit(e.GetAttribute(u"unitOfRef"));
    IXMLNode description = e.FindNode(u"Description");
    if (!description)
        throw Exception(u"DataSheet: row " + UIntToStr(index + 1) + u" has no Description");
    row.Description = texts.share(description.Text());
    readFigure(e, u"environmentalImpactCO2", row.environmentalImpactCO2);
    readFigure(e, u"environmentalImpactH2O", row.environmentalImpactH2O);
    readFigure(e, u"environmentalImpactEnergy", row.environmentalImpactEnergy);
    readFigure(e, u"budget", row.budget);
}

} // namespace

void readFigure(const IXMLNode& element, const UnicodeString& name, double& field) {
    if (element.ReadAttribute(name, field) && !std::isfinite(field))
        field = 0.0;
}

TXMLDocument DataSheet::createDocument() {
    return TXMLDocument::Create(u"DataSheet");
}

// Written a row at a time, so that only one row is ever held as nodes, and given up as soon as the
// entry passes what a project holds.
bool DataSheet::save(TStream& stream) const {
    TXMLDocument document = createDocument();
    IXMLNode root = document.DocumentElement();
    root.SetAttribute(u"ExcelPath", ExcelPath);
    root.SetAttribute(u"vecDataRowsCount", UIntToStr(vecDataRows.size()));
    TXMLPieceWriter out(stream);
    out.Open(root);
    IXMLNode rows = root.AddChild(u"DataRows");
    if (vecDataRows.empty())
        out.Write(rows);
    else
        out.Open(rows);
    EntryBudget budget(stream, u"the data table");
    for (const DataRow& row : vecDataRows) {
        IXMLNode e = rows.AddChild(u"DataRow");
        e.SetAttribute(u"ElementIFC", row.ElementIFC);
        e.SetAttribute(u"classMetrolis", row.classMetrolis);
        e.SetAttribute(u"BCCA", row.BCCA);
        e.SetAttribute(u"uniclass", row.uniclass);
        e.SetAttribute(u"unitOfRef", unitToString(row.unitOfRef));
        e.AddChild(u"Description").SetText(row.Description);
        e.SetAttribute(u"environmentalImpactCO2", FloatToStr(row.environmentalImpactCO2));
        e.SetAttribute(u"environmentalImpactH2O", FloatToStr(row.environmentalImpactH2O));
        e.SetAttribute(u"environmentalImpactEnergy", FloatToStr(row.environmentalImpactEnergy));
        e.SetAttribute(u"budget", FloatToStr(row.budget));
        out.Write(e);
        rows.RemoveChild(e);
        budget.wrote();
    }
    if (!vecDataRows.empty())
        out.Close();
    out.Close();
    budget.wrote();
    return true;
}

bool DataSheet::load(TStream& stream) {
    TXMLDocument document;
    document.LoadFromStream(stream);
    IXMLNode root = document.DocumentElement();
    TextSharer texts;
    texts.read(root, u"ExcelPath", ExcelPath);
    IXMLNode rows = root.FindNode(u"DataRows");
    uint32_t count = root.HasAttribute(u"vecDataRowsCount") ? root.AttributeAsUInt(u"vecDataRowsCount") : 0;
    if (count > 0 && !rows)
        throw Exception(u"DataSheet: " + UIntToStr(count) + u" rows announced but no DataRows");
    // The count comes from the file: the table grows only to the rows the file really holds, so a
    // damaged count cannot make it allocate without bound.
    size_t held = count > 0 ? size_t(rows.ChildCount()) : 0;
    size_t readable = std::min<size_t>(count, held);
    vecDataRows.resize(readable);
    IXMLNode e = readable > 0 ? rows.Child(0) : IXMLNode();
    for (size_t i = 0; i < readable; ++i, e = e.NextSibling())
        readRow(e, i, vecDataRows[i], texts);
    if (held < count)
        throw Exception(u"DataSheet: " + UIntToStr(count) + u" rows announced, " + UIntToStr(held) +
                        u" held");
    return true;
}
