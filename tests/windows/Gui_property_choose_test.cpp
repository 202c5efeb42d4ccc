// The property chooser: its groups over a catalogue in both modes, with and without property sets; the
// filter with its marked and escaped hits; sorting; and the dialog driven by simulated input, checking
// rows, accepting and cancelling.
#include "Report_fixture.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_input.h"
#include "tests/support/Scripted_input.h"
#include "windows/Gui_property_choose.h"
#include "zk/controls/Zk_edit.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Drawhtml.h"
#include "zk/util/Zk_captionpanel.h"

namespace {

using gui::TformPropertyChoose;
using testing_support::Script;

// The tree as shown: one line a node, indented by depth, name and set.
std::string dump(const Smp_Node& root) {
    std::string out;
    // The walk starts at the first child, so the root itself is not written. It goes down into
    // children before siblings, which gives the order of the rows when all is expanded.
    for (Smp_Node* n = root.first_child; n; n = n->next_in_tree()) {
        const auto& p = static_cast<gui::Node*>(n)->property;
        // Top groups have depth 1 and get no indent; their children have depth 2 and get two
        // spaces.
        out += std::string(size_t(n->depth - 1) * 2, ' ') + p.propertyName.toUtf8();
        // Groups and the object link have no set, so they appear as a bare name.
        if (!p.setName.empty())
            out += " (" + p.setName.toUtf8() + ")";
        out += "\n";
    }
    return out;
}

// The tree of adding columns, with sets, over the catalogue that the fixture gives the model.
const char* const WholeTree = "Misc\n"
                              "  Object Link\n"
                              "Properties\n"
                              "  IfcEntity ( Element Specific)\n"
                              "  Name ( Element Specific)\n"
                              "  Name (Metrolis)\n"
                              "  Quantity (Metrolis)\n"
                              "  Name (Pset_WallCommon)\n";

struct PropertyChooser : windows_test::ReportWindowsTest {
    void SetUp() override {
        ReportWindowsTest::SetUp();
        // The set name begins with a space, which sorts before any letter. In ordinal order this
        // set therefore comes ahead of Metrolis and Pset_WallCommon, whatever the order of these
        // calls.
        addProperty(u" Element Specific", u"IfcEntity", u"IfcWall");
        addProperty(u" Element Specific", u"Name", u"Wall 1");
        addProperty(u"Metrolis", u"Quantity", u"12.5", "m2");
        addProperty(u"Metrolis", u"Name", u"x");
        addProperty(u"Pset_WallCommon", u"LoadBearing", u"true");
        addProperty(u"Pset_WallCommon", u"Name", u"W");
    }
    TObjectPtr<TformPropertyChoose> open(int32_t mode, exporter::Property initial = {}) {
        // The dialog is created but not run, so the tests that use it call its handlers and
        // controls directly. It shares the fixture's context: options changed in the dialog can be
        // read there, and the other way round.
        return NewObject<TformPropertyChoose>(context, mode, initial);
    }
    // The cell as the grid would be given it.
    GridCellData cell(TformPropertyChoose& d, int row, int colId) {
        GridCellData c;
        c.row = row;
        c.col_id = colId;
        // The node has to be filled in before the handler is called. With an empty tree the tests
        // still ask for row 1, which then holds the "No Data" text.
        c.row_data = d.grid->getNode(row);
        d.gridOnCellData(nullptr, c);
        return c;
    }
    // Gives the first row from the top with this name, or -1 if there is none. Without a set any
    // set will do, so "Name" alone finds the one of the element's own set when sorted by set.
    int rowOf(TformPropertyChoose& d, const char16_t* name, const char16_t* set = nullptr) {
        // Row 0 is the header, so the search starts at 1.
        for (int r = 1; r < d.grid->RowCount(); ++r)
            if (auto* n = static_cast<gui::Node*>(d.grid->getNode(r));
                n && n->property.propertyName == name && (!set || n->property.setName == set))
                return r;
        return -1;
    }
    void clickCell(TformPropertyChoose& d, int row, int colId) {
        // Column ids stay the same while positions may differ, so the id is turned into a position
        // before the cell's rectangle is asked for. The click goes to the middle of that
        // rectangle, in the coordinates of the grid's window.
        TRect r = d.grid->CellRect(d.grid->get_col_nr(colId), row);
        win::clickWindow(d.grid->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void snapshot(TformPropertyChoose& d, const std::string& name) {
        TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
        // The bitmap needs its size before the dialog is painted on it. The picture is only
        // written out to be looked at; nothing here compares it.
        bmp->SetSize(d.Width(), d.Height());
        d.PaintTo(bmp->Canvas()->Handle(), 0, 0);
        bmp->SaveToFile(UnicodeString::fromUtf8(pngPath(name).string()));
    }
};

// Without sets a name appears once, under the first set that has it: the three Name rows shrink to
// the one of the element's own set. Changing a property lists only the sets that hold its name and
// has no Misc group; a name found nowhere leaves the tree empty.
TEST_F(PropertyChooser, GroupsTakeTheOwnSetAndTheElementNamesByModeAndSets) {
    struct Case {
        const char* what;
        int32_t mode;
        bool useSets;
        const char16_t* initialName;
        const char* tree;
    } cases[] = {
        {"adding, with sets", TformPropertyChoose::MultipleMode, true, u"", WholeTree},
        {"adding, names merged", TformPropertyChoose::MultipleMode, false, u"",
         "Misc\n"
         "  Object Link\n"
         "Properties\n"
         "  IfcEntity ( Element Specific)\n"
         "  Name ( Element Specific)\n"
         "  Quantity (Metrolis)\n"},
        {"changing the set of Name", TformPropertyChoose::SingleMode, true, u"Name",
         "Properties\n"
         "  Name ( Element Specific)\n"
         "  Name (Metrolis)\n"
         "  Name (Pset_WallCommon)\n"},
        {"changing a name the model lacks", TformPropertyChoose::SingleMode, true, u"Height", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The option is set before the dialog is opened, because the tree is checked as it stands
        // right after creation.
        context.options.usePropertySets = c.useSets;
        exporter::Property initial;
        initial.propertyName = c.initialName;
        auto d = open(c.mode, initial);
        EXPECT_EQ(dump(d->root), c.tree);
        EXPECT_EQ(d->grid->getColHidden(TformPropertyChoose::ColSet), !c.useSets);
        EXPECT_EQ(d->grid->getColHidden(TformPropertyChoose::ColCheck),
                  c.mode != TformPropertyChoose::MultipleMode);
        // Only the case with the unknown name gets here. The grid then still has a row to draw,
        // with a text in place of a node.
        if (!d->root.first_child) {
            EXPECT_EQ(cell(*d, 1, TformPropertyChoose::ColName).text, u"No Data");
        }
    }
}

TEST_F(PropertyChooser, CaptionNamesTheModeAndTheChangedProperty) {
    exporter::Property name;
    name.propertyName = u"Name";
    name.setName = u" Element Specific";
    EXPECT_EQ(open(TformPropertyChoose::MultipleMode)->Caption(), u"Add Columns");
    auto single = open(TformPropertyChoose::SingleMode, name);
    EXPECT_EQ(single->Caption(), u"Change Property Set: Name");
    // The row of the initial property is bold; group rows are navy and bold.
    single->selectInitial();
    int row = single->grid->Row();
    EXPECT_EQ(row, rowOf(*single, u"Name", u" Element Specific"));
    EXPECT_TRUE(cell(*single, row, TformPropertyChoose::ColName).hasFlags(CS_BOLD));
    // The next row is Name of the set Metrolis. It has the same name and is still not bold, so the
    // set counts in the comparison too.
    EXPECT_FALSE(cell(*single, row + 1, TformPropertyChoose::ColName).hasFlags(CS_BOLD));
    // A property that a column shows already has the highlighted background.
    EXPECT_FALSE(cell(*single, row, TformPropertyChoose::ColValue).hasFlags(CS_HIGHLIGHTED));
    // The column is added while the dialog is open and no refresh follows, so the cell handler
    // must look at the report's columns each time it is asked.
    context.definition.columns.append(std::make_unique<exporter::Column>(u"Name", u" Element Specific"));
    EXPECT_TRUE(cell(*single, row, TformPropertyChoose::ColValue).hasFlags(CS_HIGHLIGHTED));
    EXPECT_FALSE(cell(*single, row + 1, TformPropertyChoose::ColValue).hasFlags(CS_HIGHLIGHTED));
    // In this mode there is no Misc group, so row 1 is the "Properties" heading.
    GridCellData group = cell(*single, 1, TformPropertyChoose::ColName);
    EXPECT_EQ(group.text_color, TColor(0x00800000));
    EXPECT_TRUE(group.hasFlags(CS_BOLD));
}

TEST_F(PropertyChooser, FilterNarrowsTheTreeAndMarksItsHitsAsText) {
    // The name holds all three characters that the markup must escape, with the later hit "b"
    // between two of them.
    addProperty(u"Metrolis", u"a<b>&c");
    auto d = open(TformPropertyChoose::MultipleMode);
    // The panel's first colour is kept here to compare with once the filter has been cleared.
    TColor design = d->panelFilter->Color();

    d->filterEdit->SetText(u"b");
    EXPECT_EQ(d->panelFilter->Color(), TColor(0x00B6F7FC));
    EXPECT_EQ(dump(d->root), "Misc\n  Object Link\nProperties\n  a<b>&c (Metrolis)\n")
        << "the object link has its b; the wall sets have none";
    int row = rowOf(*d, u"a<b>&c");
    // Only the hit lies within the mark, and the characters around it are escaped one by one. The
    // leading U+0163 is there only when a text has marks; the set cell below has no hit and lacks
    // it.
    EXPECT_EQ(cell(*d, row, TformPropertyChoose::ColName).text, u"\u0163a&lt;<sl>b</sl>&gt;&amp;c");
    EXPECT_EQ(cell(*d, row, TformPropertyChoose::ColSet).text, u"Metrolis") << "no hit: the text as it is";

    // With sets, the set name matches too; without, only names do.
    d->filterEdit->SetText(u"metrolis");
    EXPECT_EQ(dump(d->root), "Properties\n  Name (Metrolis)\n  Quantity (Metrolis)\n  a<b>&c (Metrolis)\n")
        << "in the catalogue's ordinal order";
    // Setting the box runs its handler, which writes the option and rebuilds the tree. No property
    // name contains "metrolis", so nothing is left once set names no longer count.
    d->checkUsePropertySets->SetChecked(false);
    EXPECT_FALSE(context.options.usePropertySets);
    EXPECT_EQ(dump(d->root), "");
    EXPECT_EQ(cell(*d, 1, TformPropertyChoose::ColName).text, u"No Data");

    // Highlighting off leaves the texts plain; clearing the filter gives the panel its colour back.
    d->checkUsePropertySets->SetChecked(true);
    // The action switches the option off. The filter "metrolis" still stands and matches this set
    // cell, so the plain text below is due to the option alone.
    d->actionHighlightFilter->Execute();
    EXPECT_FALSE(context.options.filterHighlightResults);
    EXPECT_EQ(cell(*d, rowOf(*d, u"Quantity"), TformPropertyChoose::ColSet).text, u"Metrolis");
    d->actionClearFilter->Execute();
    EXPECT_EQ(d->filterEdit->Text(), u"");
    EXPECT_EQ(d->panelFilter->Color(), design);
    // Clearing also drops the compiled expression, so no old pattern stays behind the empty edit.
    EXPECT_EQ(d->filterExpression, nullptr);
}

// A filter as long as the longest name still finds it; one longer than every name and set finds nothing
// and keeps the filter's colour, however long it is typed.
TEST_F(PropertyChooser, AFilterLongerThanEveryNameFindsNothing) {
    const UnicodeString longest(300, u'w');
    addProperty(u"Metrolis", longest.c_str());
    auto d = open(TformPropertyChoose::MultipleMode);
    d->filterEdit->SetText(longest);
    EXPECT_EQ(dump(d->root), "Properties\n  " + longest.toUtf8() + " (Metrolis)\n");
    // The filters need 301 characters, 30000 characters and again 301: the star may match nothing,
    // but the "w" before it and the 300 after it must all be found.
    for (const UnicodeString& filter : {longest + u"w", UnicodeString(30000, u'w'), u"w*" + longest}) {
        d->filterEdit->SetText(filter);
        // Only the filter's length is put in the message, as the text itself can have 30000
        // characters.
        EXPECT_EQ(dump(d->root), "") << filter.size();
        EXPECT_EQ(d->panelFilter->Color(), TColor(0x00B6F7FC));
    }
}

// From fresh settings the chooser lists the model's properties; the tick narrows them to the report's
// objects, and taking it off lists the model's again, not what the tick collected.
TEST_F(PropertyChooser, ListsTheModelsPropertiesUnlessOnlyTheReportsObjectsAreAsked) {
    pelorin::Model& model = pelorin::host().model;
    pelorin::ObjectSpec spec;
    spec.entity = u"IfcWall";
    uint64_t wall = model.add(spec);
    // This property is on the wall alone and was not added to the fixture's catalogue, so it can
    // appear only if the chooser collects from the objects.
    model.addReal(model.addPropertySet(wall, u"Metrolis"), u"Selected only", 1);
    model.add(spec); // not selected
    // The objects must be read in after they are added and before the tick collects from them.
    objects::info().readModel();
    pelorin::host().selectIds({wall});
    // The report's objects are now the selected ones, here just the first wall.
    context.definition.selector.Mode = predicate::Selected;

    auto d = open(TformPropertyChoose::MultipleMode);
    EXPECT_EQ(dump(d->root), WholeTree);
    d->checkShowAvailableProp->SetChecked(true);
    EXPECT_TRUE(context.options.showAvailableProperties);
    EXPECT_NE(dump(d->root).find("  Selected only (Metrolis)\n"), std::string::npos) << dump(d->root);
    // Quantity is in the fixture's catalogue but not on the selected wall, so its absence shows
    // that the list was replaced and not added to.
    EXPECT_EQ(dump(d->root).find("Quantity"), std::string::npos) << dump(d->root);
    d->checkShowAvailableProp->SetChecked(false);
    EXPECT_EQ(dump(d->root), WholeTree);
    objects::info().readModel(); // forgets the records before the model's texts go
}

// In the dark theme the "Filter" label is light on the dark panel, but dark while the panel is yellow.
TEST_F(PropertyChooser, TheFilterLabelStaysReadableOnTheDarkPanelAndOnTheYellow) {
    // Theme and host colours are set before the dialog is opened, so it is created with them. The
    // greys have three equal bytes, so the order of red and blue does not matter.
    theme(2);
    for (int i : {0, 1, 2})
        pelorin::host().guiColors[size_t(i)] = 0x3C3C3C;
    pelorin::host().guiColors[10] = 0xF0F0F0;
    auto d = open(TformPropertyChoose::MultipleMode);
    // Reads the label's colour afresh at each call; ColorToRGB turns a system colour into its
    // actual value, so that it can be compared.
    auto ink = [&] {
        return uint32_t(ColorToRGB(d->panelFilterLabel->Font()->Color()));
    };
    EXPECT_EQ(ink(), 0xF0F0F0u);
    d->filterEdit->SetText(u"b");
    // The filter has turned the panel yellow, on which the light ink would hardly show.
    EXPECT_EQ(ink(), 0x000000u);
    d->actionClearFilter->Execute();
    EXPECT_EQ(ink(), 0xF0F0F0u);
}

// A hit in Chinese is marked as any other: on the mark's own colour, as wide as the character drawn in the
// font that holds it, in white ink on it; the name's other characters in the cell's dark ink beside it.
TEST_F(PropertyChooser, AHitInChineseIsMarkedInTheMarksColoursOverTheCharacterDrawn) {
    addProperty(u"Metrolis", u"\u5899\u4F53\u540D\u79F0");
    auto d = open(TformPropertyChoose::MultipleMode);
    // The hit is the third of four characters, so there are two unmarked ones to its left and one
    // to its right.
    d->filterEdit->SetText(u"\u540D");
    int row = rowOf(*d, u"\u5899\u4F53\u540D\u79F0");
    ASSERT_GT(row, 0) << dump(d->root);
    snapshot(*d, "chooser-chinese-hit");
    EXPECT_EQ(cell(*d, row, TformPropertyChoose::ColName).text, u"\u0163\u5899\u4F53<sl>\u540D</sl>\u79F0");

    TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
    bmp->SetSize(d->Width(), d->Height());
    d->PaintTo(bmp->Canvas()->Handle(), 0, 0);
    const TColor mark = TColor(HTML_HIGHLIGHT_2);
    // The box starts inside out, so the first pixel in the mark's colour sets all four sides.
    // Right and bottom lie one past the last such pixel, which makes right minus left the width.
    // With no such pixel right stays -1 and the ASSERT below stops the test.
    TRect box(d->Width(), d->Height(), -1, -1);
    for (int y = 0; y < d->Height(); ++y)
        for (int x = 0; x < d->Width(); ++x)
            if (bmp->Canvas()->GetPixel(x, y) == mark)
                box = TRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                            std::max(box.bottom, y + 1));
    ASSERT_GT(box.right, box.left) << "no mark";
    // The width is measured on this canvas, so it needs the grid's font first; another font would
    // give another width.
    bmp->Canvas()->Font()->Assign(d->grid->Font());
    EXPECT_EQ(box.right - box.left, bmp->Canvas()->TextWidth(u"\u540D")) << "one character wide";
    int white = 0, inkedBefore = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
            white += color_luminance(bmp->Canvas()->GetPixel(x, y)) > 200;
        // The strip to the left is two marks wide, for the two characters before the hit. With a
        // mark from 100 to 112 it runs from 76 to 99.
        for (int x = box.left - 2 * (box.right - box.left); x < box.left; ++x)
            inkedBefore += color_luminance(bmp->Canvas()->GetPixel(x, y)) < 100;
    }
    EXPECT_GT(white, 10) << "the character in white on the mark";
    EXPECT_GT(inkedBefore, 20) << "the two characters before it in dark ink";
}

// In "Banana" the filter "A" hits three times without regard to case and not at all with it, and
// then the text comes back without the leading character. A hit on "<" is escaped inside its mark.
// A lone star can match nothing, so "Ab" gets an empty mark before each character and one at the
// end, five in all.
TEST_F(PropertyChooser, HighlightMarksEveryHitFromLeftToRight) {
    struct Case {
        const char16_t* filter;
        bool matchCase;
        const char16_t* text;
        const char16_t* marked;
    } cases[] = {
        {u"me", false, u"Name", u"\u0163Na<sl>me</sl>"},
        {u"A", false, u"Banana", u"\u0163B<sl>a</sl>n<sl>a</sl>n<sl>a</sl>"},
        {u"A", true, u"Banana", u"Banana"},
        {u"x", false, u"Name", u"Name"},
        {u"<", false, u"a<b", u"\u0163a<sl>&lt;</sl>b"},
        {u"*", false, u"Ab", u"\u0163<sl></sl><sl>A</sl><sl></sl><sl>b</sl><sl></sl>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UnicodeString(c.filter).toUtf8());
        auto expression = predicate::makeSearchRegex(c.filter, c.matchCase, false, false);
        EXPECT_EQ(gui::highlightMatches(*expression, c.text), c.marked);
    }
}

TEST_F(PropertyChooser, HeaderClicksSortByNameNaturallyOrBySet) {
    // The names are picked so that the two orders differ: by character code "Item10" comes before
    // "item2", as capitals precede small letters, while naturally 2 comes before 10.
    addProperty(u"Metrolis", u"Item10");
    addProperty(u"Metrolis", u"item2");
    addProperty(u"Metrolis", u"Item1");
    auto d = open(TformPropertyChoose::MultipleMode);
    auto names = [&] {
        std::string out;
        // The last group is "Properties", and only its direct children are listed, so the object
        // link under Misc stays out.
        for (Smp_Node* n = d->root.last_child->first_child; n; n = n->next)
            out += static_cast<gui::Node*>(n)->property.propertyName.toUtf8() + " ";
        return out;
    };
    EXPECT_EQ(names(), "IfcEntity Name Item1 Item10 Name Quantity item2 Name ")
        << "by set, in the catalogue's ordinal order within a set";
    d->gridOnClickHead(nullptr, d->grid->get_col_nr(TformPropertyChoose::ColName), 0);
    EXPECT_EQ(context.options.propertyWindowSortColumn, 2);
    // Case is ignored and the digits are compared as numbers: 1, 2, 10. The sets no longer keep
    // the rows apart, so the three Name rows stand together.
    EXPECT_EQ(names(), "IfcEntity Item1 item2 Item10 Name Name Name Quantity ");
    // A second click on the same header turns the order round.
    d->gridOnClickHead(nullptr, d->grid->get_col_nr(TformPropertyChoose::ColName), 0);
    EXPECT_FALSE(context.options.propertyWindowSortAscending);
    EXPECT_EQ(names(), "Quantity Name Name Name Item10 item2 Item1 IfcEntity ");
    d->gridOnClickHead(nullptr, d->grid->get_col_nr(TformPropertyChoose::ColValue), 0);
    EXPECT_EQ(context.options.propertyWindowSortColumn, 2) << "the value column does not sort";
}

TEST_F(PropertyChooser, CheckedRowsComeBackInTreeOrderOnOk) {
    // The list starts with one empty property, so the size of 2 at the end shows that the call
    // replaces the list and does not append to it.
    std::vector<exporter::Property> chosen{exporter::Property{}};
    // Declared outside the steps because the first one finds the dialog and the later ones use it.
    // The pointer is good only while the dialog is open.
    TformPropertyChoose* dialog = nullptr;
    {
        Script user;
        // The steps are queued before the dialog is opened, since chooseProperties returns only
        // when it has been closed.
        user.then([&] {
            dialog = dynamic_cast<TformPropertyChoose*>(Screen->ActiveForm());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->filterEdit->Text(), u"n") << "the typed character starts the filter";
            EXPECT_EQ(dialog->grid->Row(), rowOf(*dialog, u"Object Link"))
                << "a group row passes to its first child";
            clickCell(*dialog, rowOf(*dialog, u"Name", u"Metrolis"), TformPropertyChoose::ColCheck);
        });
        // A click on a group's box checks what is below it, here the object link.
        user.then([&] { clickCell(*dialog, rowOf(*dialog, u"Misc"), TformPropertyChoose::ColCheck); });
        user.then([&] {
            // State 2 stands for some but not all: the object link and one Name are checked, the
            // other properties are not.
            EXPECT_EQ(dialog->headerCheckState, 2);
            auto* properties = static_cast<gui::Node*>(dialog->root.last_child);
            EXPECT_EQ(properties->checkState, 2);
            EXPECT_TRUE(dialog->buttonOk->Enabled());
            snapshot(*dialog, "property_chooser_checked");
            win::clickWindow(dialog->buttonOk->Handle(), 5, 5);
        });
        EXPECT_TRUE(gui::chooseProperties(chosen, {}, u'n'));
    }
    // The object link was checked second but comes first, as the result follows the tree and not
    // the order of the clicks.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].kind, exporter::Column::ObjectLinkColumn);
    EXPECT_EQ(chosen[0].propertyName, u"Object Link");
    EXPECT_EQ(chosen[1].propertyName, u"Name");
    EXPECT_EQ(chosen[1].setName, u"Metrolis");
    EXPECT_EQ(chosen[1].sampleValue, u"x");
}

TEST_F(PropertyChooser, ChecksHiddenByTheFilterAreNotReturned) {
    std::vector<exporter::Property> chosen{exporter::Property{}};
    Script user;
    user.then([&] {
        auto* d = dynamic_cast<TformPropertyChoose*>(Screen->ActiveForm());
        ASSERT_NE(d, nullptr);
        // The header box checks everything; a filter then hides every property.
        clickCell(*d, 0, TformPropertyChoose::ColCheck);
        // The six are the object link and the five properties; the two group rows are not counted.
        EXPECT_EQ(d->chosen.size(), 6u);
        d->filterEdit->SetText(u"zzz");
        EXPECT_EQ(cell(*d, 1, TformPropertyChoose::ColName).text, u"No Data");
        win::pressKeyNamed("Enter");
    });
    // This step is reached only if the dialog is still open after Enter.
    user.then([] { FAIL() << "Enter should have closed the dialog"; });
    // Accepting with nothing visible still counts as OK, and the empty result replaces the entry
    // that was in the list.
    EXPECT_TRUE(gui::chooseProperties(chosen, {}, 0));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(PropertyChooser, TypingInTheGridEditsTheFilterAndCancelKeepsTheList) {
    std::vector<exporter::Property> chosen{exporter::Property{}};
    Script user;
    TformPropertyChoose* d = nullptr;
    user.then([&] {
        d = dynamic_cast<TformPropertyChoose*>(Screen->ActiveForm());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->filterEdit->Text(), u"");
        // The keys go to the window that has the focus, not to the edit by name. Each check stands
        // in a step of its own, so that the keys sent before it have been handled by then.
        win::typeText(u"qu");
    });
    user.then([&] {
        EXPECT_EQ(d->filterEdit->Text(), u"qu");
        win::pressKeyNamed("Backspace");
    });
    user.then([&] {
        EXPECT_EQ(d->filterEdit->Text(), u"q");
        win::pressKeyNamed("Ctrl+Backspace");
    });
    user.then([&] {
        EXPECT_EQ(d->filterEdit->Text(), u"") << "the shortcut clears the filter";
        win::pressKeyNamed("Esc");
    });
    // The dialog is opened without a first character, so the filter starts empty, unlike in the
    // test that passes "n".
    EXPECT_FALSE(gui::chooseProperties(chosen, {}, 0));
    EXPECT_EQ(chosen.size(), 1u) << "Cancel leaves the list as it was";
}

TEST_F(PropertyChooser, OnePickReplacesThePropertyAndNeedsALeaf) {
    exporter::Property p;
    p.kind = exporter::Column::PropertyColumn;
    p.propertyName = u"Name";
    p.setName = u" Element Specific";
    Script user;
    user.then([&] {
        auto* d = dynamic_cast<TformPropertyChoose*>(Screen->ActiveForm());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->grid->Row(), rowOf(*d, u"Name", u" Element Specific")) << "the initial row is selected";
        snapshot(*d, "property_chooser_single");
        // Down moves from Name of the element's own set to the next row, Name of Metrolis. Enter
        // follows in its own step, after the move has been handled.
        win::pressKeyNamed("Down");
    });
    user.then([] { win::pressKeyNamed("Enter"); });
    EXPECT_TRUE(gui::chooseProperty(p, 0));
    EXPECT_EQ(p.setName, u"Metrolis");
    // The sample value comes along with the picked row; "x" is what the fixture gave Name in
    // Metrolis.
    EXPECT_EQ(p.sampleValue, u"x");

    // Without sets the returned property has no set name.
    context.options.usePropertySets = false;
    Script again;
    // Enter at once takes the row selected on opening. The property still carries the set Metrolis
    // from the first pick, so the empty set name checked below must come from this call.
    again.then([] { win::pressKeyNamed("Enter"); });
    EXPECT_TRUE(gui::chooseProperty(p, 0));
    EXPECT_EQ(p.propertyName, u"Name");
    EXPECT_EQ(p.setName, u"");
}

} // namespace
