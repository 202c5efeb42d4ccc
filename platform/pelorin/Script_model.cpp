// The host script's commands for the model: loading it, listing objects, properties and colours,
// measuring, and project files.
#include "platform/pelorin/Measurement.h"
#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/Project_file.h"
#include "platform/pelorin/Script.h"
#include "platform/pelorin/Script_windows.h"
#include "platform/win/Atomic_write.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <ostream>

namespace pelorin {

namespace {

// Registers the commands that work on the host's model and project, and prints most listings as
// tab-separated lines. Handlers check their words, call the loading, measuring or project
// functions on the shared host(), and turn a false result into a ScriptError. Those that replace
// or save that state first call requireNoModalWindow; the listing commands run even beside an open
// dialog. model and open decide what objects, properties and colors list afterwards, and fail arms
// the faults that a later save can run into.
std::string utf8(const char16_t* text) {
    return text ? win::toUtf8(text) : std::string();
}

// Damaged parts of a file are the user's to know about, but they do not stop the script.
void warn(const std::vector<std::string>& warnings) {
    // Written to the error stream, so a command's own output stays free of them for scripts that
    // compare it.
    for (const std::string& w : warnings)
        std::cerr << "warning: " << w << "\n";
}

const CommandRegistration model("model", "model PATH: loads an IFC model and fires the model-load event",
                                [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                    expectCount(args, 1, 1);
                                    requireNoModalWindow("the model cannot be loaded");
                                    std::string error;
                                    std::vector<std::string> warnings;
                                    bool loaded = loadModelFile(host(), args[0], error, warnings);
                                    // Printed before the result is tested, since a load that fails
                                    // can have found damage as well and the throw would lose those
                                    // warnings.
                                    warn(warnings);
                                    if (!loaded)
                                        throw ScriptError(error);
                                });

const CommandRegistration objects("objects", "objects [TYPE]: id, entity type and name of the objects",
                                  [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                      expectCount(args, 0, 1);
                                      Model& m = host().model;
                                      auto ids =
                                          args.empty() ? m.allIds() : m.idsOfType(win::fromUtf8(args[0]));
                                      for (uint64_t id : ids) {
                                          const Object* o = m.find(id);
                                          out << id << "\t" << utf8(o->entity) << "\t" << utf8(o->name)
                                              << "\n";
                                      }
                                  });

const CommandRegistration
    properties("properties", "properties ID: set, name, value and unit of each property of an object",
               [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                   expectCount(args, 1, 1);
                   const Object* o = host().model.find(ScriptRunner::objectId(args[0]));
                   if (!o)
                       throw ScriptError("no object " + args[0]);
                   // The records are one flat list in which a set's record stands ahead of its
                   // properties. This variable carries the latest set's name on to them: set A, p,
                   // q, set B, r print as A p, A q and B r. A set without properties prints
                   // nothing.
                   std::string set;
                   for (const viewer::PropertySetData& r : propertyRecords(host().model, *o)) {
                       if (r.kind == viewer::PropertySetRecord) {
                           set = utf8(r.name);
                           continue;
                       }
                       // Four columns come out for each property: a missing value or a null unit
                       // leaves its column empty and the tabs in place.
                       out << set << "\t" << utf8(r.name) << "\t"
                           << (r.valueKind == viewer::ValueNone ? "" : utf8(r.textValue)) << "\t"
                           << (r.unit ? r.unit : "") << "\n";
                   }
               });

const CommandRegistration colors("colors",
                                 "colors: id and colour (0xAARRGGBB) of each object the plug-in coloured",
                                 [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                     expectCount(args, 0, 0);
                                     host().model.forEachInOrder([&](const Object& o) {
                                         // Colour 0 means that the object has none. Opaque black
                                         // is 0xFF000000 and thus still listed. The return leaves
                                         // the lambda for this object alone and the walk goes on.
                                         if (!o.color)
                                             return;
                                         // The model keeps 0xAABBGGRR, as the plug-in hands it over.
                                         uint32_t argb = win::swapRedBlue(o.color);
                                         // Room for 0x, eight digits and the closing zero, 11
                                         // characters in all. Traced through the swap, a model
                                         // value of 0xFF0080C0 prints as 0xFFC08000.
                                         char hex[16];
                                         std::snprintf(hex, sizeof hex, "0x%08X", argb);
                                         out << o.id << "\t" << hex << "\n";
                                     });
                                 });

// A usage error quotes the usage up to the first colon followed by a blank. The colon in [:SECOND]
// has no blank after it, so the whole form is shown; a reworded form must keep that.
const CommandRegistration
    measure("measure",
            "measure volume|area|length|count|KIND [ID=VALUE[:SECOND]...]: measures the selected objects, or "
            "takes the given entries; prints the kind, the objects measured and the total",
            [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                if (args.empty())
                    throw UsageError();
                auto kind = measureKindNamed(args[0]);
                if (!kind)
                    throw ScriptError("unknown measure kind '" + args[0] + "'");
                requireNoModalWindow("the measurement cannot be changed");
                if (args.size() == 1) {
                    // Counted ahead of measuring, as the messages below set it against the number
                    // of objects that had no such quantity.
                    size_t selected = host().selectedIds().size();
                    size_t unmeasured = measureSelection(host(), *kind);
                    out << measurementSummary(host());
                    std::string quantity = measureKindName(*kind) + " quantity";
                    // The order of the tests matters. With nothing selected both counts are 0 and
                    // the third test would hold too, saying none of the 0; a single unmeasured
                    // object would also reach it and be told in the plural. For 5 selected, 5
                    // unmeasured gives none of the 5, 2 gives 2 of the 5 have no, and 0 adds
                    // nothing.
                    if (selected == 0)
                        out << "; nothing is selected";
                    else if (unmeasured == 1 && selected == 1)
                        out << "; the selected object has no " << quantity;
                    else if (unmeasured == selected)
                        out << "; none of the " << selected << " selected objects has a " << quantity;
                    else if (unmeasured > 0)
                        out << "; " << unmeasured << " of the " << selected << " selected objects "
                            << (unmeasured == 1 ? "has" : "have") << " no " << quantity;
                    out << "\n";
                    return;
                }
                // All entries are parsed before setMeasurement is called, so one that cannot be
                // read leaves the current measurement as it was instead of replacing it by half a
                // list.
                std::vector<MeasureEntry> entries;
                for (size_t i = 1; i < args.size(); ++i) {
                    auto entry = measureEntryNamed(args[i]);
                    if (!entry)
                        throw ScriptError("measure: '" + args[i] + "' is not ID=VALUE or ID=VALUE:SECOND");
                    entries.push_back(std::move(*entry));
                }
                setMeasurement(host(), *kind, std::move(entries));
                out << measurementSummary(host()) << "\n";
            });

const CommandRegistration project("project", "project: whether a plug-in told that the project needs saving",
                                  [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                      expectCount(args, 0, 0);
                                      out << (host().projectNeedsSave ? "modified" : "unmodified") << "\n";
                                  });

const CommandRegistration save("save", "save PATH.plx: saves the project file",
                               [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                   expectCount(args, 1, 1);
                                   requireNoModalWindow("the project cannot be saved");
                                   std::string error;
                                   if (!saveProject(host(), args[0], error))
                                       throw ScriptError(error);
                               });

// Makes chosen writes fail as a full disk would, so that a script can show what the user is told and
// that nothing held is lost.
// "fail nth N" fails the N-th file operation of the writes from then on, once (with "persist", every one
// after it too): a script raises N until the save succeeds and so fails each step of it in turn.
const CommandRegistration
    fail("fail",
         "fail write project|settings|workbook|entry NAME, fail nth N [persist], fail clear: makes the "
         "chosen writes fail",
         "fail write project|settings|workbook|entry NAME, fail nth N [persist], or fail clear",
         [](ScriptRunner& runner, const Arguments& args, std::ostream&) {
             if (args.size() == 1 && args[0] == "clear") {
                 host().clearWriteFaults();
                 return;
             }
             if (!args.empty() && args[0] == "nth") {
                 expectCount(args, 2, 3);
                 int64_t n = runner.integer(args[1]);
                 // Limited before the cast to unsigned, where -1 would turn into a very large
                 // count.
                 if (n < 1 || n > std::numeric_limits<int32_t>::max())
                     throw ScriptError("the operation to fail is counted from 1: '" + args[1] + "'");
                 // Past this test a third word can be nothing but persist, so its presence alone
                 // is passed on as the flag below.
                 if (args.size() == 3 && args[2] != "persist")
                     throw UsageError();
                 win::failNthOperation(unsigned(n), args.size() == 3);
                 return;
             }
             expectCount(args, 2, 3);
             const std::string& what = args[1];
             // entry needs a NAME and the other writes must not have one, so the two sides have to
             // agree. fail write entry and fail write project x both give a usage error, while
             // fail write entry x passes.
             if (args[0] != "write" || (what == "entry") != (args.size() == 3))
                 throw UsageError();
             static const std::map<std::string, Host::Write> writes = {{"project", Host::Write::Project},
                                                                       {"entry", Host::Write::Entry},
                                                                       {"settings", Host::Write::Settings},
                                                                       {"workbook", Host::Write::Workbook}};
             auto it = writes.find(what);
             if (it == writes.end())
                 throw ScriptError("unknown write '" + what + "'");
             host().failWrites(it->second, args.size() == 3 ? win::fromUtf8(args[2]) : std::u16string());
         });

const CommandRegistration open("open", "open PATH.plx: opens a project file and its model",
                               [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                   expectCount(args, 1, 1);
                                   requireNoModalWindow("the project cannot be opened");
                                   std::string error;
                                   std::vector<std::string> warnings;
                                   bool opened = openProject(host(), args[0], error, warnings);
                                   // As for model, damage is reported even if opening then fails.
                                   warn(warnings);
                                   if (!opened)
                                       throw ScriptError(error);
                               });

} // namespace

} // namespace pelorin
