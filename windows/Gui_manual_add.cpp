/*
 * Lets the user pick one row of a data table in a modal grid and links it to a list of objects.
 * The constructor builds the window once, and execute drives each use: it has fill size the grid
 * for the table, shows the dialog, turns the grid's current row into a data row with chosenRow,
 * then assigns and publishes that row object by object. The grid gets its texts through cellData,
 * which reads dataSheet when a cell is asked for, so the row count set in fill must fit the table.
 * Grid row 0 is the header, hence data row i sits on grid row i + 1.
 */
#include "windows/Gui_manual_add.h"

#include "data/Conversions.h"
#include "data/Data_structures.h"
#include "data/Metrolis_tab.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "report/engine/Report_colors.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zkstr.h"

namespace {

// An align column of -2: the columns whose Align is set share the free width.
const INIT_GRID GridManualAdd{.col_count = 11,
                              .row_count = 2,
                              .align_col = -2,
                              .fixed_cols = 1,
                              .fixed_rows = 1,
                              .name = "GridManualAdd",
                              .tree_col = 1,
                              .wide_default = false};

// The order must match the Column enum below, whose values serve as positions in this table, and
// the number of entries must equal col_count in GridManualAdd.
const GRID_COLUMN GridManualAddColumns[] = {
    {"None", nullptr, nullptr, 15, false},
    {"ElementIFC", u"column.ElementIFC", u"88888888888888888", 0, false},
    {"ClassMetrolis", u"column.ClassMetrolis", u"88888888888888888", 0, false},
    {"BCCA", u"column.BCCA", u"88888888888", 0, false},
    {"UniclassCode", u"column.UniclassCode", u"888888888888888", 0, false},
    {"UnitOfRef", u"column.UnitOfRef", nullptr, 90, false},
    {"Description", u"column.Description", nullptr, 250, false},
    {"CO2", u"column.CO2", nullptr, 120, false},
    {"H2O", u"column.H2O", nullptr, 120, false},
    {"Energy", u"column.Energy", nullptr, 120, false},
    {"Budget", u"column.Budget", nullptr, 80, false},
};

// Used as the column index in headerColor, cellData and fill. Description is 6, for instance, the
// seventh entry of GridManualAddColumns, so a new column has to go into both at the same place.
enum Column {
    None,
    ElementIFC,
    ClassMetrolis,
    BCCA,
    UniclassCode,
    UnitOfRef,
    Description,
    CO2,
    H2O,
    Energy,
    Budget
};

// Red goes into the lowest byte, as in a Windows COLORREF: rgb(255, 165, 0) gives 0x00A5FF, not
// 0xFFA500.
constexpr TColor rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return TColorOf(uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16);
}

// The header colour groups the columns: names, codes, unit and description, impacts, budget.
TColor headerColor(int column) {
    switch (column) {
    case ElementIFC:
    case ClassMetrolis:
        return rgb(255, 165, 0);
    case BCCA:
    case UniclassCode:
        return rgb(128, 128, 128);
    case UnitOfRef:
    case Description:
        return rgb(0, 255, 255);
    case CO2:
    case H2O:
    case Energy:
        return rgb(0, 128, 0);
    case Budget:
        return rgb(255, 255, 0);
    // The narrow first column has no colour of its own; cellData takes clNone as a sign to leave
    // the header cell's colours alone.
    default:
        return clNone;
    }
}

// The form owns the button and so frees it, while the parent merely places it. A non-zero
// ModalResult makes the VCL close the modal form with that result on a click, which is why no
// OnClick handler is needed.
TButton* makeButton(TFormManualAdd* form, TWinControl* parent, const char16_t* name, int left,
                    TModalResult result) {
    auto* button = new TButton(form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 6, 75, 25);
    button->ModalResult = result;
    return button;
}

} // namespace

// Keeps references to the table and the map, so both must outlive the dialog. No rows are read
// here; that waits for fill.
TFormManualAdd::TFormManualAdd(cpp::PluginBase* plugin, DataSheet& sheet, MetrolisMap& map)
    : vcl_zk::Dialog(plugin, nullptr), dataSheet(sheet), map_(map) {
    SetName(u"FormManualAdd");
    SetCaption(u"text.ManualAttribution");
    Position = poScreenCenter;
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    SetClientWidth(700);
    SetClientHeight(361);

    // Bottom first, then the line above it, then the grid over the rest.
    panelBottom = make_panel(this, this, u"panelBottom", alBottom);
    panelBottom->SetHeight(37);
    panelButtons = make_panel(this, panelBottom, u"panelButtons", alRight);
    // Holds both buttons: the second starts at 104 and is 75 wide, so it ends at 179 and leaves 6
    // pixels at the right.
    panelButtons->SetWidth(185);
    buttonOk = makeButton(this, panelButtons, u"buttonOk", 24, mrOk);
    buttonOk->SetCaption(cpp::getTextString(*plugin, "text.OK"));
    // Enter confirms the current row, as OK and a double click do.
    buttonOk->Default = true;
    buttonCancel = makeButton(this, panelButtons, u"buttonCancel", 104, mrCancel);
    buttonCancel->SetCaption(cpp::getTextString(*plugin, "text.Cancel"));
    // Escape presses this button, which ends the dialog with mrCancel.
    buttonCancel->Cancel = true;
    panelLine = make_panel(this, this, u"panelLine", alBottom);
    panelLine->SetHeight(2);
    panelLine->BevelOuter = bvLowered;

    gridManualAdd = new ZK_tree_grid(this);
    gridManualAdd->SetName(u"gridManualAdd");
    gridManualAdd->SetParent(this);
    gridManualAdd->SetAlign(alClient);
    gridManualAdd->SetBorderStyle(bsNone);
    gridManualAdd->DefaultDrawing = false;
    gridManualAdd->AlignColMinWidth = 170;
    gridManualAdd->OnDblClick = [this](TObject* sender) {
        gridManualAddDblClick(sender);
    };
    gridManualAdd->UpdateView();
    SetActiveControl(gridManualAdd);
}

TFormManualAdd::~TFormManualAdd() = default;

// Run by execute before each showing, because the table may have changed since the last one.
// init_grid must come first, as the column settings after it apply to the columns it makes.
void TFormManualAdd::fill() {
    gridManualAdd->init_grid(&GridManualAdd, GridManualAddColumns, nullptr);
    gridManualAdd->column(Description)->Align = true;
    gridManualAdd->setShowButtonAndMenu(false);
    // Keeps the true number of data rows, 0 for an empty table, while the grid gets at least one
    // line below the header: 0 rows give 2 grid lines, 5 rows give 6.
    rowCount = int32_t(dataSheet.vecDataRows.size());
    // An empty table keeps one line, which tells that there is no data; the header stays a header.
    gridManualAdd->SetRowCount(std::max(rowCount, 1) + gridManualAdd->FixedRows());
    gridManualAdd->OnCellData = [this](TObject* sender, GridCellData& data) {
        cellData(sender, data);
    };
    gridManualAdd->UpdateView();
}

// Fills in one cell on request: first the header, then the line for an empty table, then the data.
// Cells it sets nothing for keep what the grid put into data beforehand.
void TFormManualAdd::cellData(TObject*, GridCellData& data) {
    const int fixedRows = gridManualAdd->FixedRows();
    if (data.row == 0) {
        data.setFlags(CS_BOLD);
        data.font_size = 9;
        TColor color = headerColor(data.col_id);
        if (color != clNone) {
            data.back_color = color;
            // The theme's head text is made for its own heads: on these colours it takes black or
            // white by the head's brightness.
            data.text_color = TColor(exporter::readableFont(uint32_t(ColorToRGB(color))));
        }
        return;
    }
    // With one fixed row the header branch has already returned. With more, this keeps the
    // subtraction below from going negative and wrapping to a huge index, which would paint a
    // heading as the line without data.
    if (data.row < fixedRows)
        return;
    size_t index = size_t(data.row - fixedRows);
    // True for the single line of an empty table, and also for grid lines left over should the
    // table have shrunk since fill.
    if (index >= dataSheet.vecDataRows.size()) {
        data.back_color = clSilver;
        data.setRowText(cpp::getTextString(*plugin, "text.NoData"));
        return;
    }
    const DataRow& row = dataSheet.vecDataRows[index];
    // Shared by the four number columns, so that they get the same format and line up at the
    // right.
    auto figure = [&data](double value) {
        data.text = figure_text(value);
        data.setOptions(DT_RIGHT);
    };
    switch (data.col_id) {
    case None:
        data.cell_type = gctFixed;
        break;
    case ElementIFC:
        data.text = row.ElementIFC;
        data.setOptions(DT_CENTER);
        break;
    case ClassMetrolis:
        data.text = row.classMetrolis;
        data.setOptions(DT_CENTER);
        break;
    case BCCA:
        data.text = row.BCCA;
        break;
    case UniclassCode:
        data.text = row.uniclass;
        break;
    case UnitOfRef:
        data.text = unitToString(row.unitOfRef);
        break;
    case Description:
        data.text = row.Description;
        break;
    case CO2:
        figure(row.environmentalImpactCO2);
        break;
    case H2O:
        figure(row.environmentalImpactH2O);
        break;
    case Energy:
        figure(row.environmentalImpactEnergy);
        break;
    case Budget:
        figure(row.budget);
        break;
    }
}

// The 1 subtracted here stands for the single fixed row of GridManualAdd and must change along
// with it. Grid row 3 gives index 2. The pointer leads into vecDataRows, so it holds only until
// that vector changes.
const DataRow* TFormManualAdd::chosenRow() const {
    size_t index = size_t(gridManualAdd->Row() - 1); // row 0, the header, wraps round to no row
    return index < dataSheet.vecDataRows.size() ? &dataSheet.vecDataRows[index] : nullptr;
}

// Setting the result ends ShowModal just as the OK button does; execute then finds out which row
// is current.
void TFormManualAdd::gridManualAddDblClick(TObject*) {
    SetModalResult(mrOk);
}

bool TFormManualAdd::execute(const std::vector<uint64_t>& objectIds) {
    fill();
    // Each opening starts in the list: the OK button that closed the last one must not take the keys.
    SetActiveControl(gridManualAdd);
    if (ShowModal() != mrOk)
        return false;
    const DataRow* row = chosenRow();
    if (!row)
        return false;
    // An empty list never enters the loop, so the division by n below is not reached with 0.
    const size_t n = objectIds.size();
    // Exactly 2000 objects still go without the bar. Without it the loop can't be broken off
    // either, since the request to stop comes from the bar's update.
    const bool showProgress = n > ProgressThreshold;
    const char16_t* caption = plugin->getText("txt_assigning_data_to_objects");
    if (showProgress)
        show_progress_bar(pluginId, true, 0, caption);
    double percent = 0.0;
    int32_t shown = 0;
    for (uint64_t id : objectIds) {
        map_.assign(id, *row, dataSheet);
        map_.publish(pluginId, id);
        // Passes on whole percents that have grown, not each object: with 4000 objects a step is
        // 0.025, so the bar is updated about every 40 objects.
        int32_t whole = int32_t(percent);
        if (whole > shown) {
            shown = whole;
            if (showProgress && update_progress_bar(pluginId, whole, nullptr, 100, 0) == 0)
                break; // the objects linked so far keep their data
        }
        percent += 100.0 / double(n);
    }
    if (showProgress)
        show_progress_bar(pluginId, false, 0, caption);
    // Also after a cancel: what was linked changed the project.
    need_save_plx(pluginId, true);
    return true;
}
