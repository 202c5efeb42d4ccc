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
// Threads: a run asks Pelorin on the calling thread and builds the rows of the objects, a batch at a
// time, on builders (buildRows): a thread of their own and the calling thread itself whenever it
// would otherwise wait. Each builder owns its copy of the column map (with its name cache), its cell
// values with their pools of texts and its storage of the sheet, where it makes its rows and places its
// texts; a row's texts are changed only by the builder that made them. The calling thread owns the
// property readers and the batch it fills. The groups and the object rows belong to whichever builder
// places: the one that finishes the batch next in order places it and those built after it, in the
// order of the objects, copying the group keys' texts, one builder at a time. Batches pass between the
// threads only through the handoff. Once the builders have joined, everything is the calling thread's
// again; the cells that ask Pelorin while they are filled (volumes, object links, classifications) are
// filled then.
class Run {
public:
    explicit Run(Exporter& report);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Every step, into the report's sheet. Answers true when the progress callback stopped it.
    bool run(const Exporter::ProgressCallback& progress);
    // Takes the lists of the run before, whose rows are gone, with their memory: memory that a run
    // touches for the first time costs it more than filling it.
    void takeBuffers(Run& earlier);

    xls::Row* findRow(uint64_t objectId) const;
    // The rows of the objects in the order of the report's object list.
    const std::vector<xls::Row*>& objectRows() const { return objectRows_; }
    uint64_t rowHash(const xls::Row& row) const { return values.rowHash(row); }

    // Pelorin's answers for a batch of objects, passed from the asking thread to a builder, and the
    // rows built of them, passed back.
    struct Fetched;
    // What one thread needs to build rows.
    struct Builder;

private:
    void prepareSheetColumns();
    bool buildRows(const Exporter::ProgressCallback& progress); // true when cancelled
    // Pelorin's answers for one object, read into buffers that stay with the asking thread. Two take
    // turns: an object's answers are passed on once the next object's are asked for, when Pelorin's
    // writes of them have long reached the cache and reading them waits for nothing.
    struct Asked {
        property::FastIterator properties;
        std::vector<viewer::Material3> layers;
        uint64_t id = 0;
    };
    void ask(Asked& into, uint64_t id, bool withMaterials);
    void pass(const Asked& from, Fetched& batch, bool withMaterials);
    void buildFetchedRows(Fetched& batch, Builder& builder);
    void placeFetchedRows(const Fetched& batch);
    void mapRowsById();

    Exporter& report;
    ColumnMap columnMap;
    RowColors colors;
    CellValues values{report, columnMap};
    Groups groups{report, values};
    // Written for each object while a builder writes its rows: kept off the builders' cache lines.
    alignas(64) Asked asked[2];
    alignas(64) std::vector<xls::Row*> objectRows_;
    std::vector<Fetched> batches_; // passed between the threads, and kept for the next run
    // The ids' rows when the ids do not ascend; an ascending list is searched in the object rows.
    IdMap<xls::Row*> rowsById;
    bool idsAscending = true;
    size_t walkStorage = 0; // the first storage of the sheet where no rows are built
};

} // namespace exporter
