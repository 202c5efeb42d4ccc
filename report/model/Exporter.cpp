/*
 * Keeps a report's definition: its settings, object selector and columns, their XML form, and the
 * head texts, theme colours and link addresses derived from them. Saving and loading pass from
 * Exporter through Columns to Column and on to its gradient and unit. Exporter::load reads into a
 * second Exporter and takes the result over at the end, so an entry that fails to read leaves the
 * report as it was. Columns and units leave default values out when written, so their load methods
 * must supply the same defaults. Unit names are held in code page 1250 and converted at the
 * borders.
 */
#include "report/model/Exporter.h"

#include <charconv>
#include <string_view>

#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Zk_localization.h"

namespace exporter {

namespace {

// Through the translator that the plug-in installs; no text before it does.
UnicodeString translated(const char* key) {
    return translate_column_caption(key, u"");
}

constexpr const char16_t* elementSpecific = u" Element Specific";

} // namespace

// Unit

bool Unit::differsFromDefault() const {
    // The same three tests as in save: when this is false, save would write no attribute. A new
    // stored field belongs in both.
    return !Name.empty() || !OriginalName.empty() || TagMultiplier != 1.0;
}

UnicodeString Unit::nameText() const {
    return cp1250_to_utf16(Name);
}

void Unit::save(IXMLNode element) const {
    if (!Name.empty())
        element.SetAttribute(u"Name", UnicodeString(cp1250_to_utf16(Name)));
    if (!OriginalName.empty())
        element.SetAttribute(u"OriginalName", UnicodeString(cp1250_to_utf16(OriginalName)));
    if (TagMultiplier != 1.0) {
        // The shortest text that reads back as the same double, with "." whatever the user's
        // separator, so the entry reads back unchanged in every locale.
        char buffer[64];
        // The shortest form of a double takes at most 24 characters, so the buffer holds it and ec
        // needs no test.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, TagMultiplier);
        element.SetAttribute(u"TagMultiplier",
                             UnicodeString::fromUtf8(std::string_view(buffer, end - buffer)));
    }
}

void Unit::load(IXMLNode element) {
    // A missing attribute resets its field instead of keeping the old value, as save leaves out
    // empty names and a multiplier of 1.
    Name = element.HasAttribute(u"Name") ? utf16_to_cp1250(element.GetAttribute(u"Name")) : std::string();
    OriginalName = element.HasAttribute(u"OriginalName")
                       ? utf16_to_cp1250(element.GetAttribute(u"OriginalName"))
                       : std::string();
    TagMultiplier = 1.0;
    if (element.HasAttribute(u"TagMultiplier")) {
        // Entries written with a decimal comma still read.
        TFormatSettings comma;
        comma.DecimalSeparator = u',';
        comma.ThousandSeparator = u'\0';
        try {
            TagMultiplier = StrToFloat(element.GetAttribute(u"TagMultiplier"), comma);
        } catch (const EConvertError&) {
            // Raised again so that the message names the attribute. Under Exporter::load only the
            // staged copy has been changed by then.
            throw EConvertError(u"'" + element.GetAttribute(u"TagMultiplier") +
                                u"' is not a valid number for TagMultiplier");
        }
    }
}

// Column

void Column::save(IXMLNode element) const {
    if (Grouping)
        element.SetAttribute(u"Grouping", true);
    if (Aggregation)
        element.SetAttribute(u"Aggregation", true);
    if (DontDistinct)
        element.SetAttribute(u"DontDistinct", true);
    if (Type != 0)
        element.SetAttribute(u"Type", Type);
    if (Index != 0)
        element.SetAttribute(u"Index", Index);
    // Written even when Set and Name are empty, unlike the attributes above.
    IXMLNode property = element.AddChild(u"Property");
    property.SetAttribute(u"Set", Set);
    property.SetAttribute(u"Name", Name);
    // A second record of the unit's name: load does not read this attribute, but takes the unit
    // from its own child.
    if (!unit.Name.empty())
        property.SetAttribute(u"Unit", unit.nameText());
    if (!Edition.empty())
        property.SetAttribute(u"Edition", Edition);
    xml::saveChild(gradient, element);
    xml::saveChild(unit, element);
}

void Column::load(IXMLNode element) {
    // A missing flag reads as false, which is how save records a flag that is not set.
    auto flag = [&](const char16_t* name) {
        return element.HasAttribute(name) && element.AttributeAsBool(name);
    };
    Grouping = flag(u"Grouping");
    Aggregation = flag(u"Aggregation");
    DontDistinct = flag(u"DontDistinct");
    Type = element.HasAttribute(u"Type") ? element.AttributeAsInt(u"Type") : 0;
    Index = element.HasAttribute(u"Index") ? element.AttributeAsInt(u"Index") : 0;
    // Without this child Set, Name and Edition keep their values; Columns::load calls this on new
    // columns, so there they stay as constructed.
    if (IXMLNode property = element.FindNode(u"Property")) {
        Set = xml::attributeText(property, u"Set", {});
        Name = xml::attributeText(property, u"Name", {});
        Edition = xml::attributeText(property, u"Edition", {});
    }
    xml::loadChild(gradient, element);
    xml::loadChild(unit, element);
}

// The caption for the column's type. Fixed types are translated at each call, so they follow the
// translator in place at that time, whatever Name holds; property and named material columns show
// Name itself.
UnicodeString Column::displayName() const {
    switch (Type) {
    case MaterialsColumn:
        return translated("text.Materials");
    case ClassificationColumn:
        return Edition.empty() ? Name : Name + u" - " + Edition;
    case VolumeColumn:
        return translated("text.Volume");
    case LayerColumn:
        // Index counts from 0 and the caption from 1, so Index 2 shows as layer 3. Widened before
        // the addition, so that the largest 32-bit index does not overflow.
        return translated("text.Layer") + u" " + IntToStr(int64_t(Index) + 1);
    case LayerThicknessColumn:
        return translated("text.Layer") + u" " + IntToStr(int64_t(Index) + 1) + u" " +
               translated("text.Thickness");
    case ObjectLinkColumn:
        return translated("text.ObjectLink");
    default:
        return Name;
    }
}

UnicodeString Column::headTitle() const {
    return Aggregation ? u"\u2211 " + displayName() : displayName();
}

UnicodeString Column::headSource() const {
    switch (Type) {
    case ClassificationColumn:
        return u"(" + translated("text.Classification") + u")";
    case MaterialsColumn:
    case NamedMaterialColumn:
    case LayerColumn:
    case LayerThicknessColumn:
        return u"(" + translated("text.Materials") + u")";
    default:
        return Set.empty() ? UnicodeString() : u"(" + Set + u")";
    }
}

UnicodeString Column::headUnit() const {
    return unit.Name.empty() ? UnicodeString() : u"[" + unit.nameText() + u"]";
}

// Up to three lines: a column "Width" of the set "Wall" in "mm" gives "Width", "(Wall)" and
// "[mm]". The source line comes with a set name or for a classification, the unit line with a unit
// name.
UnicodeString Column::headText() const {
    UnicodeString text = headTitle();
    if (!Set.empty() || Type == ClassificationColumn)
        text += u"\n" + headSource();
    if (!unit.Name.empty())
        text += u"\n" + headUnit();
    return text;
}

// Columns

Columns::Columns(const Columns& other) {
    *this = other;
}

Columns& Columns::operator=(const Columns& other) {
    if (this == &other)
        return *this;
    // Each column is owned by its list, so the copy needs columns of its own. They are complete
    // before the swap: if a copy throws, the present columns stay. The old ones are destroyed on
    // return, and references to them end there.
    std::vector<std::unique_ptr<Column>> copies;
    copies.reserve(other.items.size());
    for (const auto& column : other.items)
        copies.push_back(std::make_unique<Column>(*column));
    items.swap(copies);
    return *this;
}

// The column must not be null. The reference stays good while the list grows, since the list holds
// pointers and the column itself does not move.
Column& Columns::append(std::unique_ptr<Column> column) {
    items.push_back(std::move(column));
    return *items.back();
}

void Columns::save(IXMLNode element) const {
    for (const auto& column : items)
        column->save(element.AddChild(u"Column"));
}

void Columns::load(IXMLNode element) {
    // The old columns go first, so a column that fails to load leaves a shortened list;
    // Exporter::load meets this by reading into a staged report.
    clear();
    // Walked from sibling to sibling: asking for the i-th child walks i of them.
    for (IXMLNode node = element.Child(0); node; node = node.NextSibling()) {
        if (!node.IsElement() || node.NodeName() != u"Column")
            continue;
        auto column = std::make_unique<Column>();
        column->load(node);
        items.push_back(std::move(column));
    }
}

// Property

void Property::applyTo(Column& column) const {
    column.Type = kind;
    // The other kinds leave Set and Name as they were, as displayName forms their captions from
    // Type and Index.
    if (kind == Column::PropertyColumn || kind == Column::ClassificationColumn ||
        kind == Column::NamedMaterialColumn) {
        column.Set = setName;
        column.Name = propertyName;
    }
    column.Edition = edition;
    column.unit.Name = utf16_to_cp1250(unit);
    // The unit starts without a conversion: both names are the property's own and the factor is 1,
    // so nothing of a unit chosen earlier remains.
    column.unit.OriginalName = column.unit.Name;
    column.unit.TagMultiplier = 1.0;
    column.Index = index;
    column.width = 0;
}

bool Columns::hasType(int32_t kind) const {
    for (const auto& column : items)
        if (column->Type == kind)
            return true;
    return false;
}

bool Columns::hasGradientColors() const {
    for (const auto& column : items)
        if (column->gradient.hasColors())
            return true;
    return false;
}

bool Columns::hasUnits() const {
    for (const auto& column : items)
        if (!column->unit.Name.empty())
            return true;
    return false;
}

// Positions in ascending order. They hold only until columns are added, removed or moved.
std::vector<uint32_t> Columns::collectGroupingColumns() const {
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Grouping)
            numbers.push_back(uint32_t(i));
    return numbers;
}

// Exporter

namespace {

// A progress bar is worth showing above this many object cells.
constexpr uint64_t heavyCells = 5000;

// Red lies in the lowest byte, as in a Windows COLORREF: rgb(255, 128, 0) is 0x0080FF.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Five themes by eight levels, lightest first.
constexpr uint32_t themes[5][8] = {
    {rgb(255, 255, 255), rgb(235, 241, 222), rgb(216, 228, 188), rgb(196, 215, 155), rgb(164, 187, 117),
     rgb(118, 147, 60), rgb(79, 98, 40), rgb(51, 68, 15)},
    {rgb(255, 255, 255), rgb(220, 230, 241), rgb(184, 204, 228), rgb(149, 179, 215), rgb(106, 141, 184),
     rgb(54, 96, 146), rgb(36, 64, 98), rgb(13, 37, 66)},
    {rgb(255, 255, 255), rgb(242, 220, 219), rgb(230, 184, 183), rgb(218, 150, 148), rgb(187, 107, 105),
     rgb(150, 54, 52), rgb(99, 37, 35), rgb(59, 12, 10)},
    {rgb(255, 255, 255), rgb(253, 233, 217), rgb(252, 213, 180), rgb(250, 191, 143), rgb(239, 153, 83),
     rgb(226, 107, 10), rgb(151, 71, 6), rgb(104, 47, 0)},
    {rgb(255, 255, 255), rgb(218, 238, 243), rgb(183, 222, 232), rgb(146, 205, 220), rgb(102, 173, 190),
     rgb(49, 134, 155), rgb(33, 89, 103), rgb(9, 55, 66)},
};

} // namespace

Exporter::Exporter() = default;
Exporter::~Exporter() = default;

std::unique_ptr<library::Object> Exporter::newObject() const {
    return std::make_unique<Exporter>();
}

// The same values as the fallbacks in readStored, so keep the two in step. Name, guid, selector
// and columns are not touched.
void Exporter::restoreDefaults() {
    SummaryOnTop = true;
    ExtraSpacing = false;
    UseColors = true;
    UseUserColors = true;
    AddColumnCount = true;
    Distinct = false;
    Theme = Green;
    AddView = false;
    View = Oblique;
    ViewsOnSeparateSheet = false;
    needsRegeneration = true;
}

void Exporter::setDefaultColumns() {
    columns.clear();
    // append hands back the column now owned by the list, so the flag is set in place and the
    // default report groups by this column.
    columns.append(std::make_unique<Column>(u"IfcEntity", elementSpecific, Column::PropertyColumn)).Grouping =
        true;
    columns.append(std::make_unique<Column>(u"Name", elementSpecific, Column::PropertyColumn));
    // The name is translated once, here, and may be empty if no translator is installed yet;
    // displayName translates the caption anew.
    columns.append(std::make_unique<Column>(translated("text.ObjectLink"), u"", Column::ObjectLinkColumn));
}

UnicodeString Exporter::objectLinkAddress(std::u16string_view text) const {
    UnicodeString address = u"pelorin://" + projectPath + u"?";
    address.append(text);
    return address;
}

bool Exporter::isHeavy() const {
    // A volume column makes a report of any size heavy. Otherwise the cells decide: 1000 objects
    // in 5 columns are 5000 and not heavy, 1001 objects are 5005 and heavy. The product is formed
    // in 64 bits.
    return columns.hasType(Column::VolumeColumn) || uint64_t(objectIds.size()) * columns.size() > heavyCells;
}

uint32_t Exporter::themeColor(int32_t level) const {
    // Theme may be a number out of the list, as readStored casts it unchecked. A negative one
    // becomes a huge size_t and fails the same test. The list of names must not grow longer than
    // the five palettes, since its size guards the index.
    auto theme = size_t(Theme);
    if (theme >= ThemePaletteNames.size())
        return xls::NoColor;
    if (level < 0 || level >= 8)
        level = 0;
    return themes[theme][level];
}

uint32_t Exporter::themeFontColor(int32_t level) {
    // White on the three darkest levels, black elsewhere. A level out of range gets black too,
    // which fits the white that themeColor gives it.
    return level >= 5 && level <= 7 ? 0xFFFFFF : 0;
}

void Exporter::save(IXMLNode element) const {
    element.SetAttribute(u"SummaryOnTop", SummaryOnTop);
    element.SetAttribute(u"ExtraSpacing", ExtraSpacing);
    element.SetAttribute(u"UseColors", UseColors);
    element.SetAttribute(u"UseUserColors", UseUserColors);
    element.SetAttribute(u"AddColumnCount", AddColumnCount);
    element.SetAttribute(u"Distinct", Distinct);
    // Theme and View are stored as numbers, so renumbering their enumerators would change the
    // meaning of stored reports.
    element.SetAttribute(u"Theme", int32_t(Theme));
    element.SetAttribute(u"Guid", GUIDToString(guid));
    element.SetAttribute(u"AddView", AddView);
    element.SetAttribute(u"View", int32_t(View));
    element.SetAttribute(u"ViewsOnSeparateSheet", ViewsOnSeparateSheet);
    element.AddChild(u"Name").SetText(name);
    selector.save(element.AddChild(u"Selector"));
    columns.save(element.AddChild(u"Columns"));
}

void Exporter::load(IXMLNode element) {
    Exporter staged;
    // Filled from this report first, so that a name, guid, selector or column list absent from the
    // entry keeps its present value. The plain settings are not carried over: readStored gives
    // each a fixed fallback.
    staged.copyStoredFrom(*this);
    staged.readStored(element);
    // Reached only once the whole entry has been read; a throw from readStored skips it and the
    // regeneration mark.
    takeStoredFrom(staged);
    needsRegeneration = true;
}

void Exporter::readStored(IXMLNode element) {
    auto flag = [&](const char16_t* attribute, bool fallback) {
        return element.HasAttribute(attribute) ? element.AttributeAsBool(attribute) : fallback;
    };
    auto number = [&](const char16_t* attribute, int32_t fallback) {
        return element.HasAttribute(attribute) ? element.AttributeAsInt(attribute) : fallback;
    };
    SummaryOnTop = flag(u"SummaryOnTop", true);
    ExtraSpacing = flag(u"ExtraSpacing", false);
    UseColors = flag(u"UseColors", true);
    UseUserColors = flag(u"UseUserColors", true);
    AddColumnCount = flag(u"AddColumnCount", true);
    Distinct = flag(u"Distinct", false);
    // The number is not checked against the list; themeColor answers NoColor for one outside it.
    Theme = ThemePalette(number(u"Theme", int32_t(Green)));
    if (element.HasAttribute(u"Guid"))
        guid = StringToGUID(element.GetAttribute(u"Guid"));
    AddView = flag(u"AddView", false);
    // Likewise unchecked: captureViews takes an unknown kind as the current view.
    View = ViewKind(number(u"View", int32_t(Oblique)));
    ViewsOnSeparateSheet = flag(u"ViewsOnSeparateSheet", false);
    if (IXMLNode title = element.FindNode(u"Name"))
        name = title.Text();
    if (IXMLNode rules = element.FindNode(u"Selector"))
        selector.load(rules);
    if (IXMLNode list = element.FindNode(u"Columns"))
        columns.load(list);
}

void Exporter::copyStoredFrom(const Exporter& other) {
    name = other.name;
    guid = other.guid;
    created = other.created;
    // The selector's rules are copied through their stored form, which holds all of their state.
    TXMLDocument document = TXMLDocument::Create(other.selector.tagName());
    other.selector.save(document.DocumentElement());
    selector.load(document.DocumentElement());
    // Set after load, so that the values of the other selector replace whatever loading left in
    // these two fields.
    selector.created = other.selector.created;
    selector.flag = other.selector.flag;
    columns = other.columns;
}

// Leaves other with this report's former selector and columns, which are destroyed with it, so
// references to the old columns do not outlive a load. created is not taken, and stays as it was.
// A new stored setting must be added here too, or load would read it and lose it.
void Exporter::takeStoredFrom(Exporter& other) {
    name = std::move(other.name);
    guid = other.guid;
    SummaryOnTop = other.SummaryOnTop;
    ExtraSpacing = other.ExtraSpacing;
    UseColors = other.UseColors;
    UseUserColors = other.UseUserColors;
    AddColumnCount = other.AddColumnCount;
    Distinct = other.Distinct;
    Theme = other.Theme;
    AddView = other.AddView;
    View = other.View;
    ViewsOnSeparateSheet = other.ViewsOnSeparateSheet;
    selector.swap(other.selector);
    columns.swap(other.columns);
}

} // namespace exporter

namespace xml {

UnicodeString attributeText(IXMLNode element, const UnicodeString& name, const UnicodeString& fallback) {
    // The fallback stands for a missing attribute only; one that is present but empty gives the
    // empty text.
    return element.HasAttribute(name) ? element.GetAttribute(name) : fallback;
}

} // namespace xml
