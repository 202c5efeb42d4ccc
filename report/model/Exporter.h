// The report definition: title, selector, report columns with their units and gradients, and the
// options of layout, colours and views; stored as the project entry "exporter.xml". It also carries
// the sheet of its last run; the run itself is in report/engine/.
#pragma once

#include "objects/values/Value.h"
#include "plugin/frame/Xml_stream.h"
#include "report/model/Report_look.h"
#include "report/model/Sheet.h"
#include "rules/model/Gradient.h"
#include "rules/model/Predicate.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace exporter {

class Run;

// The unit of a column's values: shown name, the unit Pelorin reports, and the factor between them.
class Unit : public xml::Interface {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Unit"; }
    bool differsFromDefault() const override;

    UnicodeString nameText() const;

    std::string Name;         // system code page
    std::string OriginalName; // system code page
    double TagMultiplier = 1.0;
};

class Column {
public:
    enum Kind : int32_t {
        PropertyColumn = 0,
        MaterialsColumn = 1,
        ClassificationColumn = 2,
        VolumeColumn = 3,
        NamedMaterialColumn = 4,
        LayerColumn = 5,
        LayerThicknessColumn = 6,
        NoSourceColumn = 7,
        ObjectLinkColumn = 8,
    };

    Column(UnicodeString name = {}, UnicodeString set = {}, int32_t kind = PropertyColumn)
        : Name(std::move(name)), Set(std::move(set)), Type(kind) {}
    virtual ~Column() = default;
    Column(const Column&) = default;
    Column& operator=(const Column&) = default;

    virtual void load(IXMLNode element);
    virtual void save(IXMLNode element) const;

    UnicodeString displayName() const;
    UnicodeString headTitle() const;
    UnicodeString headSource() const;
    UnicodeString headUnit() const;
    UnicodeString headText() const;

    UnicodeString Name;
    UnicodeString Set;
    UnicodeString Edition;
    Unit unit;
    int32_t Type = PropertyColumn;
    bool Grouping = false;
    bool Aggregation = false;
    bool DontDistinct = false;
    int32_t width = 0; // measured by the preview, not stored
    int32_t Index = 0;
    predicate::Gradient gradient;
};

// The report columns in their order, each owned by the list.
class Columns {
public:
    Columns() = default;
    Columns(const Columns& other);
    Columns& operator=(const Columns& other);
    virtual ~Columns() = default;

    virtual void load(IXMLNode element);
    virtual void save(IXMLNode element) const;

    void clear() { items.clear(); }
    size_t size() const { return items.size(); }
    Column& operator[](size_t index) const { return *items[index]; }
    Column& append(std::unique_ptr<Column> column);
    void swap(Columns& other) noexcept { items.swap(other.items); }

    bool hasType(int32_t kind) const;
    // Some column's gradient has points and a colour at its first or last point.
    bool hasGradientColors() const;
    // Some column's unit has a name.
    bool hasUnits() const;
    // The numbers of the grouping columns, in column order.
    std::vector<uint32_t> collectGroupingColumns() const;

    std::vector<std::unique_ptr<Column>> items;
};

// A property as the property chooser shows and returns it.
struct Property {
    int32_t kind = Column::PropertyColumn;
    UnicodeString setName;
    UnicodeString propertyName;
    UnicodeString edition;
    UnicodeString sampleValue;
    UnicodeString unit;
    int32_t index = 0;

    // Makes or changes a column to show this property.
    void applyTo(Column& column) const;
};

struct ProjectInfo {
    UnicodeString fileName;
    UnicodeString timeStamp;
};

// Looked up by the texts of Pelorin's records without copying them.
using ColumnNoMap = std::multimap<UnicodeString, uint32_t, std::less<>>;

class Exporter : public library::Object {
public:
    using enum ThemePalette;
    using enum ViewKind;

    Exporter();
    ~Exporter() override;

    // Reads into a copy and takes it only when the whole element was read, so a damaged entry leaves
    // the definition as it was; the error goes to the caller.
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Exporter"; }
    std::unique_ptr<library::Object> newObject() const override;

    void restoreDefaults();
    void setDefaultColumns();

    predicate::Selector selector;
    objects::PropertyCatalogue propertyCatalogue;
    objects::MaterialSet materialSet;
    Columns columns;

    bool SummaryOnTop = true;
    bool ExtraSpacing = false;
    bool UseColors = true;
    bool UseUserColors = true;
    bool AddColumnCount = true;
    bool Distinct = false;
    ThemePalette Theme = Green;
    bool AddView = false;
    ViewKind View = Oblique;
    bool ViewsOnSeparateSheet = false;

    // What the last run made: its sheet and objects, and the project it was made from.
    UnicodeString projectPath;
    // The address of the link of an object-link cell of the last run's sheet, by the cell's text.
    UnicodeString objectLinkAddress(std::u16string_view text) const;
    int32_t firstColumnWidth = 0;
    bool needsRegeneration = true;
    xls::Sheet sheet;
    std::vector<uint64_t> objectIds;
    std::vector<uint64_t> projectIds;
    int32_t projectIndex = 0;
    ProjectInfo projectInfo;

    // The report run (report/engine/Report_run.h): the objects of the scope become the rows of the
    // sheet, grouped, counted, aggregated, numbered and coloured. The callback takes a percentage and
    // answers false to stop.
    using ProgressCallback = std::function<bool(int32_t percent)>;
    void run(ProgressCallback progress = {});
    // Forgets what the last run made, when its objects are gone with the model they were read from: the
    // sheet is empty and the definition needs a run.
    void dropRun();
    // Whether the next run is long enough for the progress bar.
    bool isHeavy() const;
    // The row that shows the object after the last run; null when none does.
    xls::Row* findRow(uint64_t objectId) const;
    // objectIds := the ids of the selector's scope.
    void collectObjects();
    // Writes the outline numbers again below the row, as after the rows were sorted.
    int32_t numberRows(xls::Row& row, const UnicodeString& prefix);
    // The fill of a group row at a depth in the chosen theme, and the font that reads on it.
    uint32_t themeColor(int32_t level) const;
    static uint32_t themeFontColor(int32_t level);
    // Several values of one cell are joined into one text; a pool, when given, shares the texts.
    static void accumulateText(xls::Value& value, std::u16string_view text, xls::TextPool* pool = nullptr);
    static void accumulateNumber(xls::Value& value, double number, xls::TextPool* pool = nullptr);
    static void accumulateBool(xls::Value& value, bool b, xls::TextPool* pool = nullptr);

    // The state that the last run left; null before the first run.
    const Run* lastRun() const { return lastRun_.get(); }

private:
    // The stored parts only: title, identity, options, selector and columns.
    void readStored(IXMLNode element);
    void copyStoredFrom(const Exporter& other);
    void takeStoredFrom(Exporter& other);

    // Made and destroyed by the run, which alone knows the type.
    std::unique_ptr<Run, void (*)(Run*)> lastRun_{nullptr, nullptr};
};

} // namespace exporter

namespace xml {

// The attribute's text when the element has it, else the default.
UnicodeString attributeText(IXMLNode element, const UnicodeString& name, const UnicodeString& fallback);

} // namespace xml
