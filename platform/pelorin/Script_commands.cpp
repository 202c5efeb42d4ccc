// The host script's commands for plug-ins, the ribbon, events, selection, answers and the call log.
#include "platform/pelorin/Script.h"
#include "platform/pelorin/Script_windows.h"
#include "platform/win/Win_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>

namespace pelorin {

namespace {

// Each command here is a CommandRegistration object at namespace scope, so it enters the
// commands() map while the program starts. A handler gets the words that follow the command's
// name, turns them into ids, numbers or text, and reads or changes the host() that the commands
// share. Several call requireNoModalWindow before they change anything, since script lines also
// run while a dialog is open. Answers to dialogs are instead stored ahead, in the host or in the
// window system's queues. Bad input ends a handler with a thrown ScriptError.
std::string utf8(const std::u16string& text) {
    return win::toUtf8(text);
}
// Objects keep their entity type and name as plain pointers; a null one comes out as an empty
// string, so its column is still printed, just empty.
std::string utf8(const char16_t* text) {
    return text ? win::toUtf8(text) : std::string();
}

// Gives info and callbacks the plug-in they report on: the first one, even when more are loaded.
// With none loaded it throws, so callers need no null check of their own.
LoadedPlugin& requirePlugin() {
    LoadedPlugin* p = host().firstPlugin();
    if (!p)
        throw ScriptError("no plug-in is loaded");
    return *p;
}

// A button by its id or by its (translated) text.
int32_t findButton(const std::string& key) {
    // A button is tested by id and by text before the next one is looked at, so the first match in
    // the host's order wins: for the key 12, an earlier button with the text 12 is taken before a
    // later one whose id is 12. The id is compared as decimal text, so 0xC does not find button
    // 12.
    for (const RibbonButton& b : host().buttons)
        if (std::to_string(b.id) == key || utf8(b.text) == key)
            return b.id;
    throw ScriptError("no ribbon button '" + key + "'");
}

// The list is sorted by name, since commands() is a std::map keyed by it. Arguments are not
// counted, so extra words are ignored.
const CommandRegistration help("help", "help: lists the commands",
                               [](ScriptRunner&, const Arguments&, std::ostream& out) {
                                   for (auto& [name, command] : commands())
                                       out << command.usage << "\n";
                               });

// The words arrive already split, so a single blank is put between them whatever stood in the
// line, while blanks inside quotes survive. Without arguments it prints an empty line.
const CommandRegistration echo("echo", "echo TEXT...: prints its arguments",
                               [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                   for (size_t i = 0; i < args.size(); ++i)
                                       out << (i ? " " : "") << args[i];
                                   out << "\n";
                               });

// Shared by quit and exit. stop() merely sets a flag that ends the run after this line, so the
// handler returns normally. With an argument expectCount throws first and the flag stays unset.
void endSession(ScriptRunner& runner, const Arguments& args, std::ostream&) {
    expectCount(args, 0, 0);
    runner.stop();
}
const CommandRegistration
    quitCommand("quit", "quit: ends the session (as exit does, and Ctrl+D at the prompt)", endSession);
const CommandRegistration
    exitCommand("exit", "exit: ends the session (as quit does, and Ctrl+D at the prompt)", endSession);

const CommandRegistration plugin("plugin",
                                 "plugin PATH: loads a plug-in library and tells it of the open model",
                                 [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                     expectCount(args, 1, 1);
                                     // Tested before the library is loaded, so a refusal leaves
                                     // the host's plug-ins as they were.
                                     requireNoModalWindow("the plug-in cannot be loaded");
                                     std::string error;
                                     if (!host().loadPlugin(args[0], &error))
                                         throw ScriptError("cannot load plug-in: " + error);
                                 });

const CommandRegistration unload("unload", "unload: unloads every plug-in",
                                 [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                     expectCount(args, 0, 0);
                                     // The plug-ins' windows would go while their modal loop runs.
                                     requireNoModalWindow("the plug-ins cannot be unloaded");
                                     host().unloadAll();
                                 });

const CommandRegistration info("info", "info: the plug-in's version and information",
                               [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                   expectCount(args, 0, 0);
                                   // Fetched before any output, so with no plug-in loaded the
                                   // command fails without a half-written list.
                                   LoadedPlugin& p = requirePlugin();
                                   out << "api_version " << p.version.major << "." << p.version.minor << "\n";
                                   out << "name: " << utf8(p.info.name) << "\n";
                                   out << "producer: " << utf8(p.info.producer) << "\n";
                                   out << "web: " << utf8(p.info.web) << "\n";
                                   out << "email: " << utf8(p.info.email) << "\n";
                                   out << "description: " << utf8(p.info.description) << "\n";
                                   out << "data_folder: " << utf8(p.info.dataFolder) << "\n";
                               });

const CommandRegistration callbacks("callbacks", "callbacks: the registered callbacks, in order",
                                    [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                        expectCount(args, 0, 0);
                                        for (auto& [name, callback] : requirePlugin().callbacks)
                                            out << name << "\n";
                                    });

void printButton(const RibbonButton& b, std::ostream& out, const char* indent) {
    out << indent << "button " << b.id << " \"" << utf8(b.text) << "\" hint \"" << utf8(b.hint) << "\"";
    // The folder is cut off, so the line does not depend on where the plug-in keeps its images:
    // icons/add.png prints as add.png.
    if (!b.image.empty())
        out << " image " << std::filesystem::path(utf8(b.image)).filename().string();
    if (!b.smallImage.empty())
        out << " small " << std::filesystem::path(utf8(b.smallImage)).filename().string();
    if (b.inContextMenu)
        out << " context-menu";
    out << "\n";
}

const CommandRegistration ribbon("ribbon", "ribbon: the plug-ins' ribbon groups, buttons and tab sheets",
                                 [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                     expectCount(args, 0, 0);
                                     // The whole list of buttons is searched for each group, so
                                     // buttons keep the host's order within their group. A group
                                     // without buttons still gets its own line.
                                     for (const RibbonGroup& g : host().groups) {
                                         out << "group " << g.id << " \"" << utf8(g.caption) << "\"\n";
                                         for (const RibbonButton& b : host().buttons)
                                             if (b.group == g.id)
                                                 printButton(b, out, "  ");
                                     }
                                     // Group 0 stands for no group; these buttons follow all the
                                     // groups and are not indented.
                                     for (const RibbonButton& b : host().buttons)
                                         if (!b.group)
                                             printButton(b, out, "");
                                     for (const TabSheet& t : host().tabSheets)
                                         out << "tab-sheet " << t.handle << " \"" << utf8(t.caption) << "\""
                                             << (host().activeTabSheet == t.handle ? " active" : "") << "\n";
                                 });

// The number of words chooses the form, so a button's text with blanks has to be quoted: unquoted,
// click Show all walls has three words and is taken as a click in a window. The separate faults
// text is needed because the usage has its first colon and blank after the first form, where the
// report would otherwise be cut.
const CommandRegistration
    click("click",
          "click BUTTON: clicks a ribbon button (id or text) | click WINDOW X Y: clicks a "
          "point of a window",
          "click BUTTON | click WINDOW X Y", [](ScriptRunner&, const Arguments& args, std::ostream& out) {
              if (args.size() == 3)
                  return clickWindowCommand(args, out);
              expectCount(args, 1, 1);
              // Looked up before the dialog test, so a button that does not exist is reported as
              // such even while a dialog is open.
              int32_t button = findButton(args[0]);
              // Pelorin's ribbon takes no click while a dialog is modal.
              requireNoModalWindow("the ribbon is disabled");
              host().clickButton(button);
          });

// The ID matters to two events, each with its own field in the host. For other names it is parsed
// and then left unused; when omitted it is 0.
const CommandRegistration event("event", "event NAME [ID]: fires a registered callback",
                                [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                    expectCount(args, 1, 2);
                                    const std::string& name = args[0];
                                    int32_t id =
                                        args.size() > 1 ? int32_t(ScriptRunner::integer(args[1])) : 0;
                                    // Pelorin fires them for what the user does in its main window.
                                    requireNoModalWindow("'" + name + "' cannot be fired");
                                    // Set before fire() so that the callbacks run with the value
                                    // in place. Without an ID the field goes back to 0, so the id
                                    // of an earlier event is not seen again.
                                    if (name == "on_gallery_item_context_menu")
                                        host().clickedButton = id;
                                    else if (name == "on_draw_object_click")
                                        host().drawObjectId = id;
                                    if (!host().fire(name))
                                        throw ScriptError("no plug-in registered '" + name + "'");
                                });

const CommandRegistration select("select", "select all|none|type TYPE|ID...: changes the selection",
                                 [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                     if (args.empty())
                                         throw UsageError();
                                     requireNoModalWindow("the selection cannot be changed");
                                     // The count is part of each test, so a keyword with surplus
                                     // words falls through to the last branch, where select all 5
                                     // is read as a list of ids beginning with all.
                                     if (args[0] == "all" && args.size() == 1) {
                                         host().selectAll();
                                     } else if (args[0] == "type" && args.size() == 2) {
                                         host().selectIds(host().model.idsOfType(win::fromUtf8(args[1])));
                                     } else if (args[0] == "none" && args.size() == 1) {
                                         host().selectNone();
                                     } else {
                                         // The ids are gathered first and the selection is
                                         // replaced in one call at the end. With select 12 99 and
                                         // no object 99 in the model, the command fails at 99 and
                                         // 12 is not selected either: the old selection stands.
                                         std::vector<uint64_t> ids;
                                         for (const std::string& a : args) {
                                             uint64_t id = ScriptRunner::objectId(a);
                                             if (!host().model.find(id))
                                                 throw ScriptError("no object " + a);
                                             ids.push_back(id);
                                         }
                                         host().selectIds(ids);
                                     }
                                 });

// What the user sees selected, whoever selected it (the script or a plug-in).
const CommandRegistration selection("selection",
                                    "selection: id, entity type and name of the selected objects, then the "
                                    "current object",
                                    [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                        expectCount(args, 0, 0);
                                        const Model& m = host().model;
                                        for (uint64_t id : host().selectedIds()) {
                                            const Object* o = m.find(id);
                                            out << id << "\t" << utf8(o->entity) << "\t" << utf8(o->name)
                                                << "\n";
                                        }
                                        // A current object of 0 means there is none, and then the
                                        // line is left out.
                                        if (host().currentProduct)
                                            out << "current " << host().currentProduct << "\n";
                                    });

// Reads the third word, after save and the path. It runs while the arguments of queueSaveAnswer
// are being built, so a word other than tick or clear throws before an answer is queued.
win::Check_answer saveCheck(const Arguments& args) {
    if (args.size() < 3)
        return win::Check_answer::leave;
    if (args[2] == "tick")
        return win::Check_answer::tick;
    if (args[2] == "clear")
        return win::Check_answer::clear;
    throw ScriptError("answer save: the check box is left 'tick' or 'clear', not '" + args[2] + "'");
}

// The buttons a message box answers with: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
int32_t messageAnswer(const std::string& text) {
    // Compared while still 64 bits wide: 4294967302 is refused, whereas narrowed first it would
    // become 6 and answer Yes.
    int64_t button = ScriptRunner::integer(text);
    if (button < 1 || button > 7)
        throw ScriptError(
            "answer message: " + text +
            " is no button of a message box (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No)");
    return int32_t(button);
}

// The progress bar's updates are counted from 1.
int32_t progressAnswer(const std::string& text) {
    // The upper bound keeps the narrowing below exact; 4294967297 would otherwise become 1 and
    // cancel at the first update.
    int64_t update = ScriptRunner::integer(text);
    if (update < 1 || update > INT32_MAX)
        throw ScriptError("answer progress: the update to cancel at is counted from 1, not " + text);
    return int32_t(update);
}

// An answer is stored, not delivered. Open and message answers are appended to the host's lists,
// so several can wait in turn, while a new progress answer replaces the former one; save and
// colour answers go to the window system.
const CommandRegistration answer(
    "answer",
    "answer open|save PATH | answer save PATH tick|clear | answer message N | answer progress N | answer "
    "color RRGGBB|AARRGGBB | answer cancel: answers the next dialog (tick or clear: what the save "
    "dialog's check box is left at; cancel: the next colour dialog)",
    [](ScriptRunner&, const Arguments& args, std::ostream&) {
        // The limit is worked out before expectCount can refuse an empty list, so args[0] must not
        // be read without the empty test. One word passes here for the sake of cancel; save allows
        // a third for its check box.
        expectCount(args, 1, !args.empty() && args[0] == "save" ? 3 : 2);
        const std::string& what = args[0];
        if (what == "cancel") {
            if (args.size() != 1)
                throw UsageError("answer cancel");
            win::queueColorAnswer(win::ColorAnswer{false, 0, 255});
            return;
        }
        // cancel has left by now and the remaining kinds need their value: a bare answer open
        // passed the first count and is refused here, before args[1] is read.
        expectCount(args, 2, what == "save" ? 3 : 2);
        // A name that is not UTF-8 would reach the plug-in as another name; the dialog refuses it.
        if ((what == "open" || what == "save") && !win::isUtf8(args[1]))
            throw ScriptError("answer: the file name is not valid UTF-8; choose another file");
        if (what == "open")
            host().openAnswers.push_back(win::fromUtf8(args[1]));
        else if (what == "save") // the window system's save dialog
            win::queueSaveAnswer(win::fromUtf8(args[1]), 0, saveCheck(args));
        else if (what == "message")
            host().messageAnswers.push_back(messageAnswer(args[1]));
        else if (what == "progress")
            host().progressCancelAt = progressAnswer(args[1]);
        else if (what == "color") {
            // Queued after parseColorText has succeeded, so a misspelt colour leaves no answer
            // waiting for a later dialog.
            win::ColorAnswer colour;
            if (!win::parseColorText(args[1], colour))
                throw ScriptError("answer color: '" + args[1] +
                                  "' is not a colour; write RRGGBB or AARRGGBB in hexadecimal");
            win::queueColorAnswer(colour); // the window system's colour dialog
        } else
            throw ScriptError("answer: unknown dialog '" + what + "'");
    });

const CommandRegistration
    messages("messages", "messages: the message boxes shown since the last 'messages': caption and text",
             [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                 expectCount(args, 0, 0);
                 Host& h = host();
                 // Listing starts where the last one stopped: with 3 listed and 5 held, entries 3
                 // and 4 are printed. std::min covers a list that has become shorter than the
                 // count; with 5 listed and 2 held the loop begins at 2 and prints nothing.
                 for (size_t i = std::min(h.messagesListed, h.messages.size()); i < h.messages.size(); ++i)
                     out << utf8(h.messages[i].caption) << "\t" << utf8(h.messages[i].text) << "\n";
                 h.messagesListed = h.messages.size();
             });

const CommandRegistration log("log", "log: the host calls since the last 'log' (pelorin --log)",
                              [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                                  expectCount(args, 0, 0);
                                  // Refused outright, since an empty list would look as if the
                                  // plug-in had made no calls.
                                  if (!host().recording)
                                      throw ScriptError(
                                          "the host calls are not kept: start pelorin with --log");
                                  for (const HostCall& c : host().takeCalls())
                                      out << c.name << "(" << c.arguments << ")\n";
                              });

// A tab sheet by its handle or its caption.
int32_t findTabSheet(const std::string& key) {
    for (const TabSheet& t : host().tabSheets)
        if (std::to_string(t.handle) == key || utf8(t.caption) == key)
            return t.handle;
    throw ScriptError("no tab sheet '" + key + "'");
}

const CommandRegistration tab("tab",
                              "tab SHEET [WIDTH HEIGHT]: activates a tab sheet (handle or caption), "
                              "with a size also lays it out",
                              [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                  // One or three words are allowed but not two, which a range
                                  // given to expectCount cannot express.
                                  if (args.size() != 1 && args.size() != 3)
                                      throw UsageError();
                                  int32_t sheet = findTabSheet(args[0]);
                                  requireNoModalWindow("the tab sheets are disabled");
                                  if (args.size() == 3) {
                                      int64_t width = ScriptRunner::integer(args[1]);
                                      int64_t height = ScriptRunner::integer(args[2]);
                                      // Both sizes are checked before the host is touched, so tab
                                      // 5 -1 200 neither lays out nor activates the sheet. 0 and
                                      // 100000 are still accepted, and the bound makes the casts
                                      // to 32 bits exact.
                                      if (width < 0 || height < 0 || width > 100000 || height > 100000)
                                          throw ScriptError("tab: size out of range");
                                      host().placeTabSheet(sheet, int32_t(width), int32_t(height));
                                  }
                                  // Comes after the layout, so the sheet has its new size when it
                                  // is activated.
                                  host().changeTabSheet(sheet);
                              });

const CommandRegistration theme("theme",
                                "theme N: Pelorin's theme code and its colours (0 light, 1 blue, "
                                "2 dark); tells the plug-ins",
                                [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                    expectCount(args, 1, 1);
                                    // The named codes 0 to 2 are not enforced: whatever fits in 32
                                    // unsigned bits is passed on. The 64-bit variable can hold
                                    // that limit as well as the negative values to refuse.
                                    int64_t code = ScriptRunner::integer(args[0]);
                                    if (code < 0 || code > 0xFFFFFFFF)
                                        throw ScriptError("theme: code out of range");
                                    host().setTheme(uint32_t(code));
                                });

const CommandRegistration color("color",
                                "color INDEX RGB: sets one of Pelorin's interface colours "
                                "(RGB as 0xRRGGBB); tells the plug-ins",
                                [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                    expectCount(args, 2, 2);
                                    int64_t index = ScriptRunner::integer(args[0]);
                                    int64_t rgb = ScriptRunner::integer(args[1]);
                                    if (index < 0 || index > 255)
                                        throw ScriptError("color: index out of range");
                                    // Three bytes at most, so a value with an alpha byte such as
                                    // 0xFF336699 is refused. For an accepted 0xFF8000 the host
                                    // receives 0x0080FF.
                                    if (rgb < 0 || rgb > 0xFFFFFF)
                                        throw ScriptError("color: RGB out of range");
                                    // The script writes 0xRRGGBB; Pelorin's words keep red in the low byte.
                                    uint32_t word = win::swapRedBlue(uint32_t(rgb));
                                    host().setGuiColor(int32_t(index), word);
                                });

// Stores the code without checking it; plug-ins already loaded are not told, so a script sets it
// ahead of the plugin command.
const CommandRegistration language("language", "language CODE: Pelorin's language for plug-ins loaded next",
                                   [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                       expectCount(args, 1, 1);
                                       host().language = win::fromUtf8(args[0]);
                                   });

} // namespace

} // namespace pelorin
