// The report run: collects the objects of the definition's scope, builds one row per object and hands
// the rows to grouping, counting, aggregation and numbering. Its steps each have their own header:
// Report_columns.h, Report_colors.h, Report_values.h and Report_groups.h.
#pragma once

#include "objects/info/Property_iterator.h"
#include "report/engine/Id_map.h"
#include "report/engine/Report_colors.h"
#include "report/engine/Report_columns.h"
#include "report/engine/Report_groups.h"
#include "report/engine/Report_values.h"
#include "report/model/Exporter.h"

#include <cstdint>
#include <vector>

namespace exporter {

// The state of one run of a report, kept by the report until its next run.
//
// Threads: a run asks Pelorin on the calling thread and builds the rows on a second one, a batch of
// objects at a time (buildRows). While rows are built, the calling thread owns the property reader and
// the batch it fills, and reads only the column map's name bits; the building thread owns the sheet and
// its rows, the cell values with their texts, the column map's name cache, the groups and the object
// rows. Batches pass between them only through the handoff's queue. Once the building thread
// has joined, everything is the calling thread's again; the cells that ask Pelorin while they are filled
// (volumes, object links, classifications) are filled then.
class Run {
public:
    explicit Run(Exporter& report);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Every step, into the report's sheet. Answers true when the progress callback stopped it.
    bool run(const Exporter::ProgressCallback& progress);

    xls::Row* findRow(uint64_t objectId) const;
    // The rows of the objects in the order of the report's object list.
    const std::vector<xls::Row*>& objectRows() const { return objectRows_; }
    uint64_t rowHash(const xls::Row& row) const { return values.rowHash(row); }

    // Pelorin's answers for a batch of objects, passed from the asking thread to the building one.
    struct Fetched;

private:
    void prepareSheetColumns();
    bool buildRows(const Exporter::ProgressCallback& progress); // true when cancelled
    void fetch(Fetched& batch, uint64_t id, bool withMaterials);
    void buildFetchedRows(const Fetched& batch, property::FastIterator& walker);
    void mapRowsById();

    Exporter& report;
    ColumnMap columnMap;
    RowColors colors;
    CellValues values{report, columnMap};
    Groups groups{report, values};
    // Pelorin's answers for one object, read again into the same buffer for every object.
    property::FastIterator propertyReader;
    std::vector<xls::Row*> objectRows_;
    // The ids' rows when the ids do not ascend; an ascending list is searched in the object rows.
    IdMap<xls::Row*> rowsById;
    bool idsAscending = true;
};

} // namespace exporter
