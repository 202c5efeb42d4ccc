// The gradient editor over the stand-in host: preset and random colours, sorting, the actions' states, the
// copy that only OK stores back, and the dialog driven by the user's clicks, keys and the colour dialog,
// painted for a continuous, a discrete and a list gradient.
#include "tests/support/Model_fixture.h"

#include "objects/values/Value.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_dialogs.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "rules/model/Predicate.h"
#include "tests/support/Scripted_input.h"
#include "tests/windows/Fake_report_context.h"
#include "windows/Gui_gradient_editor.h"
#include "zk/controls/Zk_edit.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

#include <filesystem>

namespace {

using predicate::ColorWord;
using predicate::Gradient;
using predicate::NoNumber;
using Stop = predicate::Point;
using testing_support::Script;

// The lowest byte holds red, the next green and the third blue, with 0xFF in the top byte. So
// 0xFF0080FF has red 255 and green 128, which makes orange, and 0xFFFF0000 is blue, not red.
constexpr ColorWord Red = 0xFF0000FF, Green = 0xFF00FF00, Blue = 0xFFFF0000;
constexpr ColorWord Yellow = 0xFF00FFFF, Orange = 0xFF0080FF;

// The points go in directly, past any editing code, so the text index has to be rebuilt here.
// Without that the index would not match the points, and describe would differ for a list gradient
// whose stops are right.
Gradient gradientOf(int32_t kind, std::vector<Stop> points) {
    Gradient g;
    g.kind = kind;
    g.points = std::move(points);
    g.rebuildTextIndex();
    return g;
}

// Gradients are compared as text so that a failing test prints each stop as colour/value/text.
// std::to_string writes a double with six decimals, so 20.0 / 3 reads 6.666667 and rounding
// differences beyond that do not count. A stop without a number shows "-".
std::string describe(const Gradient& g) {
    std::string text = "kind " + std::to_string(g.kind) + ":";
    for (const Stop& p : g.points)
        text += " " + std::to_string(p.colour) + "/" + (p.value == NoNumber ? "-" : std::to_string(p.value)) +
                "/" + p.text.toUtf8();
    // The text index counts for lists only; for the other kinds a difference in the index goes
    // unreported.
    if (g.kind == Gradient::List) {
        text += " |";
        for (const auto& [key, index] : g.textIndex)
            text += " " + key.toUtf8() + "=" + std::to_string(index);
    }
    return text;
}

// The click helpers are given screen points, so the centre, taken in the control's own
// coordinates, is converted.
TPoint centreOf(TControl* control) {
    return control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
}

// Both indices count as the grid does: row 0 is the head, the first stop is row 1, and the row
// after the last stop is the add row. With three stops the add row is therefore 4.
TPoint cellCentre(ZK_tree_grid* grid, int col, int row) {
    TRect r = grid->CellRect(col, row);
    return grid->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The item is looked up by its name, not its place, so other entries in the menu do not shift the
// index. Only the menu's top level is searched, and null comes back when no item has that name.
TMenuItem* preset(TformGradient& form, int index) {
    TMenuItem* items = form.popupGradient->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Name() == u"itemPreset" + IntToStr(index))
            return items->Items(i);
    return nullptr;
}

// The open editor, found as a user sees it: the top-level window of that name.
TformGradient* openEditor() {
    // The cast yields null for a window that is not a gradient editor. Steps that use the form
    // check for null first, and the Enter and Esc test expects null once the dialog has closed.
    return dynamic_cast<TformGradient*>(TWinControl::FindControl(win::findWindow(u"formGradient")));
}

// There are two ways into the dialog. editor() builds the form straight on a gradient of the test,
// so actions show in that gradient at once; editGradient runs the dialog for the column and
// returns whether it was confirmed. The second finds its context through the registration in
// SetUp.
class GradientEditorTest : public testing_support::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        plugin.pluginId = pluginId;
        // The English texts are loaded because a test compares the translated caption, "Gradient
        // editor - Width".
        load_texts(pluginId,
                   UnicodeString::fromUtf8(METROLIS_SOURCE_DIR "/plugin/metrolis_data/lang.en").c_str());
        // The registered pointer refers to a member of the fixture, so TearDown must take it back
        // before that member is destroyed. Prepared colour answers are dropped on both sides, so
        // none passes from one test to another.
        gui::setReportContext(&context);
        win::clearColorAnswers();
        values.text = u"Width";
    }
    void TearDown() override {
        gui::setReportContext(nullptr);
        win::clearColorAnswers();
        ModelFixture::TearDown();
    }
    // The gradient is passed on by reference and must outlive the form. It should hold its stops
    // before the form is made, since an empty one is filled from the values on construction.
    TObjectPtr<TformGradient> editor(Gradient& gradient) {
        return NewObject<TformGradient>(&plugin, gradient, column, selector, values, &customColors);
    }
    // Adds distinct real values to the column's value set.
    void reals(std::initializer_list<const char16_t*> texts) {
        // Each value carries the number and its spelling: the number serves as a stop's value, the
        // spelling as a list stop's text. The texts must be numeric, because std::stod throws on
        // others.
        for (const char16_t* text : texts) {
            objects::Value v;
            objects::Value::assign(v, objects::Value::Real, std::stod(UnicodeString(text).toUtf8()), text);
            values.values.insert(v);
        }
    }

    // editGradient makes the editor for the registered context's plug-in, with its custom colours.
    windows_test::FakeReportContext context;
    // Both references bind to parts of context, which therefore has to be declared before them.
    cpp::PluginBase& plugin = context.plugin;
    TStringList& customColors = context.colours;
    exporter::Column column{u"Width", u"Pset_A", exporter::Column::PropertyColumn};
    predicate::Selector selector;
    objects::Values values;
};

} // namespace

// Preset 0 runs from yellow over orange to red. Five stops lie at 0, 1/4, 1/2, 3/4 and 1 of that
// run, so the second is half yellow, half orange, and the fourth half orange, half red. A single
// stop has no run to lie on and ends with colour 0.
TEST_F(GradientEditorTest, PresetsRecolourTheStopsEvenlyAndKeepTheirValues) {
    struct Case {
        size_t points;
        std::vector<ColorWord> expected;
    };
    const Case cases[] = {
        {5,
         {Yellow, predicate::mixColors(Yellow, Orange, 0.5), Orange, predicate::mixColors(Orange, Red, 0.5),
          Red}},
        {1, {0}},
    };
    for (const Case& c : cases) {
        Gradient gradient;
        // The values are 0, 1, 4, 9 and 16 for five stops. If the colours followed the values
        // instead of the positions, the inner ones would not match the expected halves.
        for (size_t i = 0; i < c.points; ++i)
            gradient.points.emplace_back(Blue, double(i * i)); // uneven values stay: the ends have colours
        auto form = editor(gradient);
        preset(*form, 0)->Click();
        std::vector<ColorWord> colours;
        for (const Stop& p : gradient.points)
            colours.push_back(p.colour);
        EXPECT_EQ(colours, c.expected) << c.points;
        // The last value must still be the square it was given: 16 for five stops, 0 for one.
        EXPECT_EQ(gradient.points.back().value, double((c.points - 1) * (c.points - 1)));
    }
}

TEST_F(GradientEditorTest, RandomColoursSpreadTheHuesWithTheLightnessOfTheirCount) {
    Gradient gradient = gradientOf(Gradient::Continuous, {Stop(), Stop(), Stop()});
    auto form = editor(gradient);
    form->applyRandomColors(0, false);
    // Hues 0, 120 and 240: the conversion's red lands in the blue byte.
    EXPECT_EQ(describe(gradient),
              describe(gradientOf(0, {Stop(Blue, NoNumber), Stop(Green, NoNumber), Stop(Red, NoNumber)})));
    // With the flag set, the first stop keeps blue at 0xFF while green and red rise from 0 to
    // 0x7F, half of the full range.
    form->applyRandomColors(0, true);
    EXPECT_EQ(gradient.points[0].colour, 0xFFFF7F7Fu) << "half-way to white";

    struct Case {
        int n;
        std::vector<float> lightness; // for i = 0, 1, 2, 3
    };
    // The pattern depends on the number of stops: 8 and 30 give a constant 0.5, 12 alternates
    // between two values, and 20 repeats after three, so i = 3 is back at 0.4. The values are
    // compared exactly, as floats.
    const Case cases[] = {{8, {0.5f, 0.5f, 0.5f, 0.5f}},
                          {12, {0.52f, 0.4f, 0.52f, 0.4f}},
                          {20, {0.4f, 0.5f, 0.75f, 0.4f}},
                          {30, {0.5f, 0.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TformGradient::randomLightness(i, c.n), c.lightness[size_t(i)]) << c.n << " " << i;
}

// An empty text sorts first, and "B" comes after "a", which a plain comparison of character codes
// would not give. Since "b" stood before "B" already, the result does not tell whether the two
// compare equal or lower case goes first.
TEST_F(GradientEditorTest, SortOrdersListsByTextAndDiscreteStopsByValue) {
    Gradient list = gradientOf(Gradient::List, {Stop(Red, NoNumber, u"b"), Stop(Blue, NoNumber, u""),
                                                Stop(Green, NoNumber, u"a"), Stop(Yellow, NoNumber, u"B")});
    auto listForm = editor(list);
    listForm->actionSort->Execute();
    EXPECT_EQ(describe(list),
              describe(gradientOf(2, {Stop(Blue, NoNumber, u""), Stop(Green, NoNumber, u"a"),
                                      Stop(Red, NoNumber, u"b"), Stop(Yellow, NoNumber, u"B")})));
    EXPECT_EQ(list.colorOfText(u"a"), Green) << "the text index follows the new order";
    listForm->actionInsert->Execute(); // before the current, first stop
    EXPECT_EQ(list.points.size(), 5u);
    // The sort left "a" at index 1 and the insert moved it to 2. An index that was not rebuilt
    // would now look up the colour of another stop.
    EXPECT_EQ(list.colorOfText(u"a"), Green) << "and the shifted stops after an insert";

    // A stop without a number goes behind the numbered ones: 10, none, 5 becomes 5, 10, none.
    Gradient discrete = gradientOf(Gradient::Discreet, {Stop(Red, 10), Stop(Blue, NoNumber), Stop(Green, 5)});
    auto discreteForm = editor(discrete);
    discreteForm->actionSort->Execute();
    EXPECT_EQ(describe(discrete),
              describe(gradientOf(1, {Stop(Green, 5), Stop(Red, 10), Stop(Blue, NoNumber)})));

    Gradient continuous = gradientOf(Gradient::Continuous, {Stop(Red, 10), Stop(Green, 0)});
    auto continuousForm = editor(continuous);
    continuousForm->Show();
    // Actions refresh their Enabled state when the application is idle, so it has to be run once
    // before the state is read.
    Application->Idle();
    EXPECT_FALSE(continuousForm->actionSort->Enabled);
    // Execute is called although the action is disabled, to show that the order 10, 0 survives
    // that as well.
    continuousForm->actionSort->Execute();
    EXPECT_EQ(continuous.points[0].value, 10) << "a continuous gradient is not sorted";
}

TEST_F(GradientEditorTest, ActionsFollowTheCurrentRowAndTheEditors) {
    Gradient gradient = gradientOf(Gradient::Discreet, {Stop(Red, 1), Stop(Green, 2), Stop(Blue, 3)});
    auto form = editor(gradient);
    form->Show();
    struct Case {
        int row;
        bool remove, up, down;
    };
    // Three stops fill rows 1 to 3 and row 4 is the add row. The first stop cannot go up, the last
    // cannot go down, and the add row has nothing to remove or move, while sorting and clearing
    // stay enabled on all four.
    const Case cases[] = {
        {1, true, false, true}, {2, true, true, true}, {3, true, true, false}, {4, false, false, false}};
    for (const Case& c : cases) {
        form->grid->SetRow(c.row);
        Application->Idle();
        EXPECT_EQ(form->actionRemove->Enabled, c.remove) << c.row;
        EXPECT_EQ(form->actionMoveUp->Enabled, c.up) << c.row;
        EXPECT_EQ(form->actionMoveDown->Enabled, c.down) << c.row;
        EXPECT_EQ(form->buttonMoveUp->Enabled(), c.up) << "the button follows its action";
        EXPECT_TRUE(form->actionSort->Enabled && form->actionClear->Enabled);
    }
    // Green moves from row 2 to row 1 and takes the cursor along, so the remove that follows
    // deletes Green and leaves Red and Blue. The cursor is then on Red, the first stop, where
    // moving up changes nothing.
    form->grid->SetRow(2);
    Application->Idle();
    form->actionMoveUp->Execute();
    EXPECT_EQ(describe(gradient), describe(gradientOf(1, {Stop(Green, 2), Stop(Red, 1), Stop(Blue, 3)})));
    EXPECT_EQ(form->grid->Row(), 1) << "the current row moves with its stop";
    form->actionRemove->Execute();
    EXPECT_EQ(describe(gradient), describe(gradientOf(1, {Stop(Red, 1), Stop(Blue, 3)})));
    Application->Idle();
    form->actionMoveUp->Execute(); // the first stop goes nowhere
    EXPECT_EQ(gradient.points.front().colour, Red);
}

TEST_F(GradientEditorTest, AnEmptyGradientStartsFromTheModelsValues) {
    reals({u"2", u"5", u"9"});
    Gradient gradient;
    auto form = editor(gradient);
    // Only the smallest and the largest value become stops, both without a colour; the 5 between
    // them is left out.
    EXPECT_EQ(describe(gradient), describe(gradientOf(0, {Stop(0, 2), Stop(0, 9)})));
    EXPECT_EQ(form->comboType->ItemIndex(), Gradient::Continuous);
    EXPECT_EQ(form->Caption(), u"Gradient editor - Width");
    EXPECT_TRUE(form->panelBox->Visible());
}

TEST_F(GradientEditorTest, CancelLeavesTheColumnAsItWasEvenAfterColouringTheModel) {
    uint64_t wall = add(u"IfcWall");
    // The property has the column's own set and name, so the wall has a value, 4, which lies
    // inside the gradient's range from 0 to 10 and can be coloured.
    model().addReal(model().addPropertySet(wall, u"Pset_A"), u"Width", 4);
    readModel();
    column.gradient = gradientOf(Gradient::Continuous, {Stop(Red, 0), Stop(Blue, 10)});
    const std::string before = describe(column.gradient);
    reals({u"0", u"4", u"10"});
    {
        // The steps are queued before editGradient is called, because that call returns only after
        // the dialog has closed.
        Script user;
        user.then([] { win::pressKey('U', win::Ctrl); });
        user.then([] { win::pressKey(VK_INSERT); }); // a stop before the first
        user.then([] { win::pressKey(VK_ESCAPE); });
        EXPECT_FALSE(editGradient(column, values, selector));
    }
    EXPECT_EQ(describe(column.gradient), before);
    EXPECT_NE(model().find(wall)->color, 0u) << "the model keeps the colours given on the way";

    // OK copies the kind, the points and the text index.
    {
        Script user;
        user.then([] {
            TformGradient* form = openEditor();
            ASSERT_NE(form, nullptr);
            // The arrow keys change the kind only while the combo has the focus.
            form->comboType->SetFocus();
        });
        user.then([] { win::pressKey(VK_DOWN); });        // Discreet
        user.then([] { win::pressKey(VK_DOWN); });        // List
        user.then([] { win::pressKey('M', win::Ctrl); }); // the texts of the values
        user.then([] { win::pressKey(VK_RETURN); });
        EXPECT_TRUE(editGradient(column, values, selector));
    }
    // The texts 0, 4 and 10 go to the stops by position, not by value. Red gets "0", Blue keeps
    // its number 10 but gets "4", and "10", for which no stop was left, makes a third one without
    // colour or number.
    EXPECT_EQ(describe(column.gradient),
              describe(gradientOf(2, {Stop(Red, 0, u"0"), Stop(Blue, 10, u"4"), Stop(0, NoNumber, u"10")})));
}

TEST_F(GradientEditorTest, TheUserAddsAStopPicksItsColourAndPressesOk) {
    column.gradient = gradientOf(Gradient::Continuous, {Stop(Red, 0), Stop(Blue, 10)});
    Script user;
    // The first step stores the pointer and the later ones use it through the capture. It is good
    // only while the dialog is open, so nothing after editGradient may touch it.
    TformGradient* form = nullptr;
    user.then([&] {
        form = openEditor();
        ASSERT_NE(form, nullptr);
        win::click(cellCentre(form->grid, 1, 2)); // the second stop
    });
    // The new stop goes in before the current one: Red is row 1, the new stop row 2, Blue row 3
    // and the add row 4. The later clicks on rows 2 and 4 depend on this.
    user.then([&] { win::click(centreOf(form->buttonInsert)); });
    user.then([&] { win::doubleClick(cellCentre(form->grid, 2, 2)); }); // the new stop's colour
    // The colour dialog is open: the user types the colour and confirms it.
    user.then([] {
        HWND dialog = win::findWindow(u"ColorDialog");
        ASSERT_NE(dialog, nullptr);
        win::typeText(u"00FF00");
        HBITMAP shot = win::snapshotWindow(dialog);
        std::filesystem::create_directories(std::filesystem::path(METROLIS_BINARY_DIR) / "snapshots");
        EXPECT_TRUE(win::writePng(shot, std::filesystem::path(METROLIS_BINARY_DIR) / "snapshots" /
                                            "color-dialog.png"));
        // The snapshot's bitmap belongs to the caller and has to be released here.
        DeleteObject(shot);
    });
    user.then([] { win::pressKey(VK_RETURN); });
    // Typing a value into the add row appends a stop; Enter ends the edit, not the dialog.
    user.then([&] { win::doubleClick(cellCentre(form->grid, 1, 4)); });
    user.then([] { win::typeText(u"20"); });
    user.then([] { win::pressKey(VK_RETURN); });
    user.then([&] {
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(form->gradientBox->Parent(), form->panelBox);
    });
    // The editor is gone: outside the grid, which edits its cells with Enter, Enter presses OK again.
    user.then([&] {
        form->comboType->SetFocus();
        win::pressKey(VK_RETURN);
    });
    EXPECT_TRUE(editGradient(column, values, selector));
    // The single entry also shows that the dialog opened just once in the whole run.
    EXPECT_EQ(win::colorDialogsShown(), std::vector<uint32_t>{0xFF808080u})
        << "a stop without colour opens at grey";
    EXPECT_EQ(customColors.Count(), 16) << "the dialog's custom colours go back to the plug-in's settings";
    // Typing 20 into the add row makes four stops from 0 to 20, so the steps are 20 / 3 wide. Blue
    // moves from 10 to 13.33 and the inserted stop lands at 6.67.
    EXPECT_EQ(describe(column.gradient), describe(gradientOf(0, {Stop(Red, 0), Stop(Green, 20.0 / 3),
                                                                 Stop(Blue, 40.0 / 3), Stop(0, 20)})))
        << "the new last value spreads the inner ones";
}

// The pictures are meant for the eye: the test checks that they can be taken and written, not what
// they show. The menu's file has one name for all three rounds, so the last round's picture
// remains.
TEST_F(GradientEditorTest, PictureOfAContinuousADiscreteAndAListGradient) {
    const std::filesystem::path folder = std::filesystem::path(METROLIS_BINARY_DIR) / "snapshots";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        Gradient gradient;
    };
    std::vector<Case> cases = {
        {"continuous", gradientOf(0, {Stop(Yellow, 0), Stop(0x800080FF, 2.5), Stop(Red, 10)})},
        {"discrete", gradientOf(1, {Stop(Green, 1), Stop(Yellow, 2), Stop(Orange, 3), Stop(Red, 4)})},
        {"list", gradientOf(2, {Stop(Red, NoNumber, u"Brick"), Stop(Green, NoNumber, u"Wood"),
                                Stop(0, NoNumber, u"Concrete")})},
    };
    for (Case& c : cases) {
        auto form = editor(c.gradient);
        form->Show();
        win::processMessages();
        HBITMAP shot = win::snapshotWindow(form->Handle());
        ASSERT_NE(shot, nullptr);
        EXPECT_TRUE(win::writePng(shot, folder / (std::string("gradient-editor-") + c.name + ".png")))
            << c.name;
        DeleteObject(shot);
        form->popupGradient->Popup(100, 100);
        HBITMAP menu = win::snapshotWindow(form->popupGradient->MenuWindow());
        EXPECT_TRUE(win::writePng(menu, folder / "gradient-editor-presets.png"));
        DeleteObject(menu);
    }
}

TEST_F(GradientEditorTest, OnlyTheEndValuesOfAContinuousGradientOpenTheirEditor) {
    Gradient gradient = gradientOf(Gradient::Continuous, {Stop(Red, 0), Stop(Green, 4), Stop(Blue, 10)});
    auto form = editor(gradient);
    form->Show();
    struct Case {
        int row;
        bool editable;
    };
    // Row 2 is the inner stop, whose value follows from the ends, so a double click opens nothing
    // there. Rows 1 and 3 are the ends and row 4 is the add row.
    for (Case c : {Case{2, false}, Case{1, true}, Case{3, true}, Case{4, true}}) {
        win::doubleClick(cellCentre(form->grid, 1, c.row));
        win::processMessages();
        EXPECT_EQ(form->editNumber->Visible(), c.editable) << c.row;
        // Esc is sent only while the cell editor is open. With no editor it would reach the grid
        // and cancel the dialog.
        if (form->editNumber->Visible())
            win::pressKey(VK_ESCAPE);
    }
    EXPECT_EQ(describe(gradient), describe(gradientOf(0, {Stop(Red, 0), Stop(Green, 4), Stop(Blue, 10)})))
        << "opening and leaving editors changes nothing";

    // An insert spreads the inner values even where a kind keeps them otherwise.
    Gradient discrete = gradientOf(Gradient::Discreet, {Stop(Red, 0), Stop(Green, 1), Stop(Blue, 10)});
    auto discreteForm = editor(discrete);
    // The insert goes before Blue, so the stops are 0, 1, new and 10. Spreading them evenly
    // replaces Green's 1 with 10 / 3.
    discreteForm->grid->SetRow(3);
    discreteForm->actionInsert->Execute();
    std::vector<double> spread;
    for (const Stop& p : discrete.points)
        spread.push_back(p.value);
    EXPECT_EQ(spread, (std::vector<double>{0, 10.0 / 3, 20.0 / 3, 10}));
}

// Insert at either end of a gradient of numbers gives the new end stop a real value: the old end's, or
// the model's value beyond it; the inner stops spread between real ends and none shows INF.
TEST_F(GradientEditorTest, InsertAtAnEndGivesTheNewEndStopAValue) {
    // The model's values matter only beyond the old end. Before 0 there is -5, giving steps of 5
    // up to 10; after 10 there is 20, giving steps of 20 / 3. Without them the new stop repeats
    // the old end, so 0 to 10 is split in three. The 3 lies inside and has no effect.
    const struct {
        int row; // 1 the first stop, 4 the add row
        bool withModel;
        std::vector<double> values;
    } cases[] = {
        {1, false, {0, 10.0 / 3, 20.0 / 3, 10}},
        {1, true, {-5, 0, 5, 10}},
        {4, false, {0, 10.0 / 3, 20.0 / 3, 10}},
        {4, true, {0, 20.0 / 3, 40.0 / 3, 20}},
    };
    for (const auto& c : cases) {
        // The set belongs to the fixture and would carry the values of one case into the next.
        values.values.clear();
        if (c.withModel)
            reals({u"-5", u"3", u"20"});
        Gradient gradient = gradientOf(Gradient::Continuous, {Stop(Red, 0), Stop(Green, 5), Stop(Blue, 10)});
        auto form = editor(gradient);
        form->Show();
        form->grid->SetFocus();
        form->grid->SetRow(c.row);
        win::pressKey(VK_INSERT);
        std::vector<double> got;
        for (const Stop& p : gradient.points)
            got.push_back(p.value);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.values.size()) << c.row;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i], c.values[i]) << c.row << " " << c.withModel << " stop " << i;
            GridCellData cell;
            // The cell is filled in as the grid would do it for the row of stop i, which is i + 1,
            // and handed to the form's own handler. That checks the text a user would see as well
            // as the stored number.
            cell.reset(form->grid, form->grid->get_col_nr(1), 0, TRect(), int(i) + 1);
            cell.col_id = 1;
            form->gridOnCellData(form->grid, cell);
            EXPECT_EQ(cell.text, objects::realText(c.values[i])) << c.row << " stop " << i;
        }
    }
}

// With the grid focused, Enter presses OK and Esc presses Cancel, as in any dialog.
TEST_F(GradientEditorTest, EnterAndEscInTheGridCloseTheDialog) {
    for (auto [key, stored] : {std::pair{VK_RETURN, true}, std::pair{VK_ESCAPE, false}}) {
        // The gradient is set anew in each round, since the round with Enter leaves three stops in
        // the column.
        column.gradient = gradientOf(Gradient::Continuous, {Stop(Red, 0), Stop(Blue, 10)});
        Script user;
        user.then([] {
            TformGradient* form = openEditor();
            ASSERT_NE(form, nullptr);
            form->grid->SetFocus();
            // The insert makes the edited copy differ from the column: three stops if it is
            // stored, two if it is dropped.
            win::pressKey(VK_INSERT);
        });
        user.then([key] { win::pressKey(UINT(key)); });
        EXPECT_EQ(editGradient(column, values, selector), stored) << key;
        EXPECT_EQ(column.gradient.points.size(), stored ? 3u : 2u) << key;
        EXPECT_EQ(openEditor(), nullptr) << key;
    }
}
