// A form with an editors grid driven by the host script as a person would drive it (clicks, typing,
// keys), read by a screen reader through the `accessible` command and painted to a PNG in the build
// folder.
#include "Grid_fixture.h"

#include "platform/pelorin/Script.h"
#include "tests/support/Script_run.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_edit.h"

#include <filesystem>
#include <sstream>

namespace {

// The elements form: a check column, a name, a unit from a list, a quantity and a "done" check box.
struct Elements_form {
    // Declared first because members are initialised in declaration order and the grid and editors
    // below take form.get() as their owner.
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    Grid_tables tables;
    // Row 0 holds the captions. The last column keeps its state as text, "1" or "0", which fill()
    // turns into a check box.
    std::vector<std::vector<UnicodeString>> rows = {{u"", u"Element", u"Unit", u"Quantity", u"Done"},
                                                    {u"", u"External wall", u"m2", u"125.5", u"1"},
                                                    {u"", u"Floor slab", u"m3", u"48", u"0"},
                                                    {u"", u"Door D1", u"u", u"12", u"0"},
                                                    {u"", u"Window W2", u"u", u"36", u"1"},
                                                    {u"", u"Roof", u"m2", u"210", u"0"},
                                                    {u"", u"Beam B1", u"m", u"64", u"0"},
                                                    {u"", u"Beam B2", u"m", u"32", u"0"},
                                                    {u"", u"Column C1", u"m3", u"3.2", u"1"},
                                                    {u"", u"Stair", u"u", u"2", u"0"},
                                                    {u"", u"Railing", u"m", u"18", u"0"},
                                                    {u"", u"Ceiling", u"m2", u"96", u"0"}};
    ZK_editors_grid* grid = new ZK_editors_grid(form.get());
    ZK_line_edit* name = new ZK_line_edit(form.get());
    ZK_combo* unit = new ZK_combo(form.get());
    ZK_number_edit* quantity = new ZK_number_edit(form.get());
    // Held here because CheckboxImages is given only the raw pointer.
    TObjectPtr<TImageList> boxes = NewObject<TImageList>(nullptr);

    Elements_form() {
        form->SetName(u"ElementsForm");
        form->SetCaption(u"Elements");
        form->SetBounds(120, 80, 460, 230);
        form->SetColor(clBtnFace);
        grid->SetName(u"ElementsGrid");
        grid->SetParent(form.get());
        grid->SetBounds(10, 10, 430, 170);
        grid->setTables(&tables.slots, &tables.elems);
        grid->SetOptions(grid->Options() | goEditing);
        grid->SetColCount(5);
        grid->SetRowCount(int(rows.size()));
        grid->SetColWidths(0, 18);
        grid->SetColWidths(2, 50);
        grid->SetColWidths(3, 70);
        grid->SetColWidths(4, 44);
        // Column 1 takes the width the others leave: they are set to 18 + 50 + 70 + 44 = 182
        // pixels, and the rest of the client width, less the grid lines, goes to the element name.
        grid->setAlignColNumber(1);
        grid->setSortColNumber(1);
        grid->UseChecksOptions = ucDrawCheck;
        grid->OnCellData = [this](TObject*, GridCellData& cell) {
            fill(cell);
        };
        // The grid only reports the click; the handler flips the stored text, and repainting the
        // cell makes the grid ask fill() for the new state. Index 4 can be fixed because fill()
        // marks no other column as a check box.
        grid->OnCheckboxClick = [this](TObject*, const GridCellData& cell) {
            UnicodeString& done = rows[size_t(cell.row)][4];
            done = done == u"1" ? u"0" : u"1";
            grid->InvalidateCell(cell.col, cell.row);
        };
        for (const char16_t* u : {u"u", u"m", u"m2", u"m3"})
            unit->Items()->Add(u);
        grid->setColEditors(1, name);
        grid->setColEditors(2, unit);
        grid->setColEditors(3, quantity);
        // The edits are written back when they lose the focus. store() writes to the grid's
        // current cell, so this relies on Row and Col still naming the edited cell when the event
        // comes.
        name->OnExit = [this](TObject*, bool&) {
            store(name->Text());
        };
        quantity->OnExit = [this](TObject*, bool&) {
            store(quantity->Text());
        };
        // Unlike the two edits, the combo stores at each change, without waiting for the focus to
        // leave.
        unit->OnChange = [this](TObject*) {
            store(unit->Text());
        };
        makeBoxes();
        // Image 0 is the empty box and image 1 the ticked one, which is the order makeBoxes() adds
        // them in. The setting is static, so it applies to every grid, not just this one.
        ZK_standard_grid::CheckboxImages = {boxes.get(), 0, 1, 0};
    }
    // The static setting outlives this form. The destructor's body runs before the members are
    // destroyed, so the pointer to boxes is dropped while the list still exists.
    ~Elements_form() { ZK_standard_grid::CheckboxImages = ZK_checkbox_images(); }

    // Indexes rows without a range check, so the grid's column and row counts must match the
    // table, as the constructor sets them.
    void fill(GridCellData& cell) {
        cell.text = rows[size_t(cell.row)][size_t(cell.col)];
        // The captions leave here, so "Done" stays a text and gets no check box.
        if (cell.row == 0) {
            cell.setOptions(cell.col >= 3 ? DT_CENTER : 0);
            return;
        }
        if (cell.col == 3)
            cell.setOptions(DT_RIGHT);
        if (cell.col == 4) {
            cell.setFlags(CS_CHECKBOX);
            // The state must be read before the text is cleared: "1" in the External wall row
            // gives check_state 1, and the empty text keeps the digit from showing beside the box.
            cell.check_state = cell.text == u"1";
            cell.text.clear();
        }
        // Gives one row, Door D1, a second text, so the form also shows a cell with two texts.
        if (cell.col == 1 && cell.row == 3)
            cell.second_text = u"fire rated";
    }
    void store(const UnicodeString& text) { rows[size_t(grid->Row())][size_t(grid->Col())] = text; }

    // Two 16 x 16 check box images: an empty box and a ticked one.
    void makeBoxes() {
        for (bool ticked : {false, true}) {
            TObjectPtr<TBitmap> b = NewObject<TBitmap>();
            b->SetSize(16, 16);
            TCanvas* c = b->Canvas();
            // Fuchsia is the mask colour passed to AddMasked() below, so what the box leaves
            // uncovered becomes transparent.
            c->Brush()->SetColor(clFuchsia);
            c->FillRect(TRect(0, 0, 16, 16));
            c->Brush()->SetColor(clWhite);
            c->Pen()->SetColor(TColor(0x707070));
            c->Rectangle(1, 1, 14, 14);
            if (ticked) {
                c->Pen()->SetColor(TColor(0x206020));
                c->Pen()->SetWidth(2);
                c->Polyline({TPoint(4, 7), TPoint(6, 10), TPoint(11, 4)});
            }
            boxes->AddMasked(b.get(), clFuchsia);
        }
    }
};

// The command below is registered before any test exists, so it reaches the form through this
// pointer. It is set only between SetUp() and TearDown(), and the command must run within that
// time.
Elements_form* elements = nullptr;

const pelorin::CommandRegistration showForm("elements", "elements: shows the test's elements form",
                                            [](pelorin::ScriptRunner&, const pelorin::Arguments&,
                                               std::ostream&) {
                                                elements->form->Show();
                                                // The focus is set after Show() because a hidden
                                                // window cannot take it; the pending messages are
                                                // then handled before the next script line.
                                                elements->grid->SetFocus();
                                                Application->ProcessMessages();
                                            });

using testing_support::Script_run;

Script_run run(const std::string& script) {
    return testing_support::runScript(script);
}

struct Grid_form : ::testing::Test {
    Elements_form f;
    void SetUp() override {
        elements = &f;
        // The first paint takes the data as valid and measures the rows, as when a window opens.
        f.form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { elements = nullptr; }
    // A "click" line for the middle of a cell, in the form's client coordinates.
    std::string clickCell(int col, int row) {
        // CellRect() is relative to the grid, so the grid's position in the form is added: a cell
        // from 20 to 60 across has its middle at 40, which is 50 in the form with the grid at 10.
        TRect r = f.grid->CellRect(col, row);
        TPoint p((r.left + r.right) / 2 + f.grid->Left(), (r.top + r.bottom) / 2 + f.grid->Top());
        return "click Elements " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    }
};

TEST_F(Grid_form, ScriptEditsChecksReadsAndPaintsTheGrid) {
    auto scratch = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch";
    std::filesystem::create_directories(scratch);
    std::string editing = (scratch / "grid-form-editing.png").string();
    // Every clickCell() is evaluated while this string is built, before the first script line
    // runs, so the edits must not move the cells clicked later.
    Script_run r = run("elements\n" + clickCell(1, 2) + "type Elements ElementsGrid \"Ground slab\"\n" +
                       "snapshot Elements " + editing + "\n" + "key Elements Tab\n" + // to the unit
                       "key Elements Enter Down Enter\n" + // the combo: next unit, Enter ends it
                       clickCell(3, 4) + "key Elements Enter Ctrl+A 4 0 Enter\n" + clickCell(4, 3) +
                       clickCell(0, 1) + "key Elements Down Up\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    // The typed name must replace "Floor slab" whole, though the script sends no Ctrl+A as it does
    // for the quantity.
    EXPECT_EQ(f.rows[2][1], u"Ground slab");
    EXPECT_EQ(f.rows[4][3], u"40");
    EXPECT_EQ(f.rows[3][4], u"1"); // the check box cell was clicked
    EXPECT_FALSE(f.name->Visible());

    // Ctrl+click checks a second row.
    TRect r5 = f.grid->CellRect(0, 5);
    // win::click() takes screen coordinates, unlike the script's click. Ctrl keeps row 1, checked
    // by the script's last click, so the count becomes 2.
    win::click(POINT{int(f.grid->ClientToScreen(TPoint(r5.left + 5, r5.top + 5)).x),
                     int(f.grid->ClientToScreen(TPoint(r5.left + 5, r5.top + 5)).y)},
               win::MouseButton::Left, win::Ctrl);
    EXPECT_EQ(f.grid->CheckCount(), 2);

    r = run("accessible Elements ElementsGrid\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);)
        read.push_back(line);
    // One line for the table and one for each cell of 12 rows by 5 columns, 61 in all. It is an
    // ASSERT because the lines are indexed next.
    ASSERT_EQ(read.size(), 1u + 12 * 5) << r.out;
    EXPECT_EQ(read[0], "\"\" table, focused focusable");
    // A cell's number is row * 1000 + column + 1: the first cell is 1, column 1 of row 2 is 2002
    // and column 3 of row 4 is 4004.
    EXPECT_EQ(read[1], "1: \"\" cell, focusable selectable");
    EXPECT_EQ(read[2], "2: \"Element\" cell, focusable selectable");
    EXPECT_NE(r.out.find("2002: \"Ground slab\" cell"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4004: \"40\" cell, focusable selectable\n"), std::string::npos) << r.out;

    auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "grid-form.png";
    std::filesystem::create_directories(png.parent_path());
    // A picture left by an earlier run would satisfy the exists() check below.
    std::filesystem::remove(png);
    r = run("snapshot Elements " + png.string() + "\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    f.form->Hide();
}

} // namespace
