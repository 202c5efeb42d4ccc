// The manual attribution dialog: the rows of the data table in a grid, one of which the user links to
// every object selected in Pelorin, with OK or a double click on the row.
#pragma once

#include "windows/Window_layer.h"
#include "zk/grid/Zk_tree_grid.h"

#include <cstdint>
#include <vector>

struct DataRow;
struct GridCellData;
class DataSheet;
class MetrolisMap;
class TButton;
class ZK_Panel;

class TFormManualAdd : public vcl_zk::Dialog {
public:
    // The chosen row goes into the map, whose records are published into Pelorin's model.
    TFormManualAdd(cpp::PluginBase* plugin, DataSheet& dataSheet, MetrolisMap& map);
    ~TFormManualAdd() override;

    // Shows the dialog modally; on OK links the chosen row to every object and answers true. Above this
    // many objects the linking shows Pelorin's progress bar.
    bool execute(const std::vector<uint64_t>& objectIds);
    static constexpr size_t ProgressThreshold = 2000;

    // Sets the grid up for the data table as it is now.
    void fill();
    void cellData(TObject* sender, GridCellData& data);
    // The data row under the grid's current row; null on the header or the "no data" line.
    const DataRow* chosenRow() const;
    void gridManualAddDblClick(TObject* sender);

    int32_t rowCount = 0;
    DataSheet& dataSheet;

    ZK_tree_grid* gridManualAdd;
    ZK_Panel* panelBottom;
    ZK_Panel* panelButtons;
    TButton* buttonOk;
    TButton* buttonCancel;
    ZK_Panel* panelLine;
    VCL_CLASS_INFO(TFormManualAdd, vcl_zk::Dialog)

private:
    MetrolisMap& map_;
};
