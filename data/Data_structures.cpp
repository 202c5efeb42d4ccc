#include "data/Data_structures.h"

#include "plugin/frame/Plx.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads the entry as the reader meets it, a row at a time: the i-th child node of the root's first child
// element named DataRows (its name not checked) updates row i, for as many rows as the root announces;
// in it, the first child element named Description.
class SheetReader : public TXMLReader::Handler {
public:
    explicit SheetReader(DataSheet& sheet) : sheet_(sheet) {}

    void StartElement(std::string_view name, const TXMLAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1) {
            if (const char* path = attributes.Find("ExcelPath"))
                sheet_.ExcelPath = texts_.shareUtf8(path);
            attributes.Read("vecDataRowsCount", count_);
        } else if (depth_ == 2 && !hasRows_ && name == "DataRows") {
            hasRows_ = inRows_ = true;
        } else if (depth_ == 3 && inRows_) {
            startRow(&attributes);
        } else if (depth_ == 4 && inRow_ && !hasDescription_ && name == "Description") {
            hasDescription_ = inDescription_ = true;
        }
    }

    void EndElement() override {
        // Only one element of a depth is open at a time: the one read, where one is.
        if (depth_ == 1 && !hasRows_) {
            if (count_ > 0)
                throw Exception(u"DataSheet: " + UIntToStr(count_) + u" rows announced but no DataRows");
            sheet_.vecDataRows.clear();
        }
        if (depth_ == 2 && inRows_)
            endRows();
        if (depth_ == 3 && inRow_)
            endRow();
        if (depth_ == 4)
            inDescription_ = false;
        --depth_;
    }

    // A text among the rows is a row without a Description.
    void Text(std::string_view text) override {
        if (depth_ == 2 && inRows_) {
            startRow(nullptr);
            endRow();
        } else if (depth_ == 4 && inDescription_) {
            description_.append(text);
        }
    }

    // After a failure: the rows read so far stay, the failing one among them, and the rows after them go,
    // as the table takes its length from the document.
    void keepRowsRead() {
        if (held_ > 0)
            sheet_.vecDataRows.resize(std::min<size_t>(held_, count_));
    }

private:
    void startRow(const TXMLAttributes* attributes) {
        if (++held_ > count_)
            return; // past the count: not read
        std::vector<DataRow>& rows = sheet_.vecDataRows;
        size_t index = held_ - 1;
        if (index == rows.size())
            rows.emplace_back();
        DataRow& row = rows[index];
        inRow_ = true;
        hasDescription_ = false;
        description_.clear();
        if (!attributes)
            return;
        // Each attribute present overwrites its field.
        const TXMLAttributes& a = *attributes;
        readText(a, "ElementIFC", texts_, row.ElementIFC);
        readText(a, "classMetrolis", texts_, row.classMetrolis);
        readText(a, "BCCA", texts_, row.BCCA);
        readText(a, "uniclass", texts_, row.uniclass);
        readUnit(a, "unitOfRef", row.unitOfRef);
        readFigure(a, "environmentalImpactCO2", row.environmentalImpactCO2);
        readFigure(a, "environmentalImpactH2O", row.environmentalImpactH2O);
        readFigure(a, "environmentalImpactEnergy", row.environmentalImpactEnergy);
        readFigure(a, "budget", row.budget);
    }

    void endRow() {
        if (!inRow_)
            return;
        inRow_ = false;
        if (!hasDescription_)
            throw Exception(u"DataSheet: row " + UIntToStr(held_) + u" has no Description");
        sheet_.vecDataRows[held_ - 1].Description = texts_.shareUtf8(description_);
    }

    void endRows() {
        inRows_ = false;
        sheet_.vecDataRows.resize(std::min<size_t>(held_, count_));
        if (held_ < count_)
            throw Exception(u"DataSheet: " + UIntToStr(count_) + u" rows announced, " + UIntToStr(held_) +
                            u" held");
    }

    DataSheet& sheet_;
    TextSharer texts_;
    uint32_t count_ = 0;
    uint64_t held_ = 0; // child nodes of DataRows met so far
    int depth_ = 0;
    std::string description_;
    bool hasRows_ = false, inRows_ = false, inRow_ = false, hasDescription_ = false, inDescription_ = false;
};

} // namespace

void readFigure(const TXMLAttributes& attributes, std::string_view name, double& field) {
    if (attributes.Read(name, field) && !std::isfinite(field))
        field = 0.0;
}

void readText(const TXMLAttributes& attributes, std::string_view name, TextSharer& texts, SharedText& field) {
    if (const char* value = attributes.Find(name))
        field = texts.shareUtf8(value);
}

void readUnit(const TXMLAttributes& attributes, std::string_view name, UnitOfMeasure& field) {
    if (const char* value = attributes.Find(name))
        field = stringToUnit(UnicodeString::fromUtf8(value));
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

// The count comes from the file: the table grows only by the rows the file really holds, so that a damaged
// count cannot make it allocate without bound.
bool DataSheet::load(TStream& stream) {
    changed();
    SheetReader reader(*this);
    try {
        TXMLReader::Parse(stream, reader);
    } catch (...) {
        reader.keepRowsRead();
        throw;
    }
    return true;
}
