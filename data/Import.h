// The import command: the user picks the data workbook, its first sheet's columns are found by their
// translated titles in the second row, and every following row with a BCCA code becomes a data row.
#pragma once

#include "data/Data_structures.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "plugin/frame/Plugin_base.h"

// Made anew for each command.
class WorkbookImporter {
public:
    WorkbookImporter(cpp::PluginBase& plugin, DataSheet& dataSheet);

    // The whole command; never raises: every failure reaches the user as a message box.
    void run();
    // Reads the workbook into the table. The table and its path change only when the whole workbook
    // was read: true then. Raises an Exception with the user's message when the file cannot be read or
    // a data row lacks its element.
    [[nodiscard]] bool read(const UnicodeString& path);
    // Finds the ten columns; false when the header row has no element title (the user was asked
    // whether to choose another file).
    bool findColumns(const TXLSWorksheet& sheet, const UnicodeString& path);
    // Equal after removing every white space and converting to upper case.
    static bool headerEquals(const UnicodeString& cell, const UnicodeString& title);

    int32_t headerRow = 1;
    int32_t colElementIFC = 0;
    int32_t colClassMetrolis = 0;
    int32_t colBCCA = 0;
    int32_t colUniclass = 0;
    int32_t colUnitOfRef = 0;
    int32_t colDescription = 0;
    int32_t colCO2 = 0;
    int32_t colH2O = 0;
    int32_t colEnergy = 0;
    int32_t colBudget = 0;

private:
    struct Unread;
    // One message listing the cells taken otherwise than written; none when every cell was understood.
    void tellUnread(const Unread& unread) const;
    UnicodeString text(const char* key) const;
    void tell(const UnicodeString& message) const;

    cpp::PluginBase& plugin_;
    DataSheet& dataSheet_;
    bool chooseAgain_ = false;
};
