// The report definition: title, selector, report columns with their units and gradients, and the
// options of layout, colours and views; stored as the project entry "exporter.xml". It also carries
// the sheet of its last run.
#pragma once

#include "objects/Property_iterator.h"
#include "objects/Value.h"
#include "platform/pelorin/Pelorin_api.h"
#include "plugin/Xml_stream.h"
#include "report/Id_map.h"
#include "report/Sheet.h"
#include "rules/Gradient.h"
#include "rules/Predicate.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace property {
class FastIterator;
}
namespace material {
class Iterator;
}
namespace classification {
class Iterator;
}

namespace exporter {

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
    enum ThemePalette : int32_t { Green, Blue, Red, Orange, Teal };
    enum ViewSet : int32_t { Current, Default, Isometric, Facades, Oblique };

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
    int32_t Theme = Green;
    bool AddView = false;
    int32_t View = Oblique;
    bool ViewsOnSeparateSheet = false;

    UnicodeString projectPath;
    int32_t firstColumnWidth = 0;
    bool needsRegeneration = true;
    xls::Sheet sheet;
    std::vector<uint64_t> objectIds;
    std::vector<uint64_t> projectIds;
    int32_t projectIndex = 0;
    ProjectInfo projectInfo;

    // The report run: the objects of the scope become the rows of the sheet, grouped, counted,
    // aggregated, numbered and coloured. The callback takes a percentage and answers false to stop.
    using ProgressCallback = std::function<bool(int32_t percent)>;
    void run(ProgressCallback progress = {});
    // Whether the next run is long enough for the progress bar.
    bool isHeavy() const;
    xls::Row* findRow(uint64_t objectId) const;
    void collectObjects();

    // Run state, rebuilt by every run.
    // The property columns with their names.
    struct NamedColumn {
        std::u16string_view name; // the column's own
        uint32_t number = 0;
    };
    std::vector<NamedColumn> propertyColumns; // by name, then in column order
    // The columns of a property name, by the address of Pelorin's text, which Pelorin gives again
    // for the same name; the text is still compared.
    struct NameSeen {
        const char16_t* address = nullptr;
        uint32_t first = 0, last = 0; // in propertyColumns
    };
    std::vector<NameSeen> propertyNamesSeen;
    std::pair<const NamedColumn*, const NamedColumn*> propertyColumnsNamed(const char16_t* name);
    // Bits by first character and by length (both modulo 64) of the property columns' names: most of
    // Pelorin's records are shown by no column and are passed over before any name is compared.
    uint64_t propertyNameLengths = 0;
    uint64_t propertyNameStarts = 0;
    bool mayShow(const char16_t* name) const { return propertyNameStarts >> ((name ? name[0] : 0) % 64) & 1; }
    // Pelorin's answers for one object, read again into the same buffer for every object.
    property::FastIterator propertyReader;
    ColumnNoMap classificationColumns;
    ColumnNoMap materialColumns;
    std::vector<uint32_t> otherColumns;
    std::vector<uint32_t> layerColumns;
    std::vector<xls::Row*> objectRows;
    std::vector<uint32_t> groupingColumns;
    ProgressCallback progressCallback;
    IdMap<xls::Row*> rowsById;
    bool idsRepeated = false; // an object came twice
    IdMap<predicate::Color> colorsById;
    // The distinct texts of the run's cells; emptied when the run ends, the cells keep theirs.
    xls::TextPool texts;
    UnicodeString textBuffer;

    // Steps of the run.
    void prepareSheetColumns();
    void mapColumns();
    bool buildRows(); // true when cancelled
    void mapRowsById();
    xls::Row* newRow();

    // Cell values.
    // A run asks Pelorin on its own thread and builds the rows on a second one, from the answers for
    // a batch of objects at a time; the cells that need Pelorin while they are filled (volumes,
    // object links, classifications) are filled afterwards.
    struct Fetched;
    void fetch(Fetched& batch, uint64_t id, bool withMaterials);
    void buildFetchedRows(const Fetched& batch, property::FastIterator& walker);
    // From the object's records as the iterator walks them.
    void fillPropertyCells(property::FastIterator& it, xls::Row& row);
    // The materials, named material and layer columns, from the object's material layers.
    void fillMaterialCells(xls::Row& row, std::span<const viewer::Material3> layers);
    void fillHostCells(xls::Row& row, classification::Iterator& classifications);
    void fillClassificationCells(classification::Iterator& it, xls::Row& row, uint64_t id);
    // Several values of one cell are joined into one text; a pool, when given, shares the texts.
    static void accumulateText(xls::Value& value, std::u16string_view text, xls::TextPool* pool = nullptr);
    static void accumulateNumber(xls::Value& value, double number, xls::TextPool* pool = nullptr);
    static void accumulateBool(xls::Value& value, bool b, xls::TextPool* pool = nullptr);
    xls::CellText materialsText(std::span<const viewer::Material3> layers);
    UnicodeString objectLinkText(uint64_t id) const;
    uint64_t rowHash(const xls::Row& row) const;
    static uint64_t hashValue(const xls::Value& value, uint64_t hash);
    void foldDuplicateRows(xls::Row& group);

    // Groups, counts, aggregates and outline numbers.
    // Grouping: each row is placed in its groups as it is built, and the groups are put in order once
    // all rows are there.
    struct GroupNode;
    struct Grouping;
    std::unique_ptr<Grouping> grouping;
    void startGroups();
    void placeRow(xls::Row* row);
    void arrangeGroups();
    void arrangeGroup(GroupNode& node, size_t level);
    // Counts, aggregates and numbers the rows below the root in one walk, and colours the root row and
    // its summary row.
    void finishRows();
    // Writes the outline numbers again, as after the rows were sorted.
    int32_t numberRows(xls::Row& row, const UnicodeString& prefix);
    struct RowWalk {
        bool count = false;
        std::vector<uint32_t> summed; // the aggregated columns
        bool onTop = true;
        // The object rows below a row, in their order, where a list of them is at hand.
        std::unordered_map<const xls::Row*, const std::vector<xls::Row*>*> rowsBelow;
    };
    int32_t walkRows(xls::Row& row, UnicodeString& label, const RowWalk& walk, std::vector<bool>& met);
    void putAggregates(xls::Row& row, const RowWalk& walk, const std::vector<double>& sums,
                       const std::vector<bool>& met);
    uint32_t themeColor(int32_t level) const;
    static uint32_t themeFontColor(int32_t level);

    // Colours of objects from the colour rules, and of cells from their column's gradient.
    void collectObjectColors();
    void applyObjectColor(xls::Row& row, uint64_t objectId) const;
    static void applyGradientColor(xls::Row& row, size_t column, const predicate::Gradient& gradient);

private:
    // The stored parts only: title, identity, options, selector and columns.
    void readStored(IXMLNode element);
    void copyStoredFrom(const Exporter& other);
    void takeStoredFrom(Exporter& other);
};

} // namespace exporter

namespace xml {

// The attribute's text when the element has it, else the default.
UnicodeString attributeText(IXMLNode element, const UnicodeString& name, const UnicodeString& fallback);

} // namespace xml
