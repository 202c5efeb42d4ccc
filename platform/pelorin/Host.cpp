/*
 * Plays the host side for Pelorin plug-ins: it opens their libraries, calls their exports and
 * registered callbacks, and holds the state they work against. host() gives the one shared Host.
 * loadPlugin takes a library through its start-up calls, and later events go out through fire, the
 * tab sheet methods and fireColorsChanged. Methods that raise an event store the matching state
 * first, so a callback can already read it. Message boxes take their answers from a queue and are
 * recorded. CallLog keeps calls in a compact binary form and turns them into text when they are
 * read.
 */
#include "platform/pelorin/Host.h"

#include "platform/win/Atomic_write.h"
#include "platform/win/Gdi.h"
#include "platform/win/Win_dialogs.h"
#include "platform/win/Win_files.h"
#include "platform/win/Win_input.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace pelorin {

namespace {

// The main window paints its face where nothing of its own lies, so that a dialog closed over it leaves
// no paint behind.
LRESULT mainWindowProcedure(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // The BeginPaint and EndPaint pair also marks the area as painted; without it WM_PAINT
        // would keep coming back.
        if (HDC dc = BeginPaint(window, &paint)) {
            FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
            EndPaint(window, &paint);
        }
    }
    return 0;
}

using ApiVersionFn = void (*)(const viewer::Version*, viewer::Version*);
using PluginInfoFn = void (*)(viewer::PluginInfo*);
using PluginLoadFn = void (*)(int32_t, uint8_t, HWND);
using VoidFn = void (*)();

// The interface colours by theme, index 0 to 18: window, face, alternate
// face, accent, border high, border low, grid background, grid lines, header border high and low,
// header text, header gradient high and low, focus gradient high, middle, low, selection gradient high,
// middle, low.
const std::vector<uint32_t>& themeColors(viewer::Theme theme) {
    // The tables are built once and handed out by reference. Host copies one into guiColors, so
    // setGuiColor changes the copy and a later setTheme finds the table as it was.
    static const std::vector<uint32_t> light{
        0xFFFFFF, 0xF5F5F5, 0xEBEBEB, 0xD77800, 0xFFFFFF, 0xC8C8C8, 0xFFFFFF, 0xE0E0E0, 0xFFFFFF, 0xC8C8C8,
        0x333333, 0xFAFAFA, 0xE8E8E8, 0xFCE8D5, 0xF8D9BC, 0xF3C89F, 0xF7D4B3, 0xF0C090, 0xE8AC70};
    static const std::vector<uint32_t> blue{
        0xFFF8F0, 0xF7E9DB, 0xEED9C4, 0xB5651D, 0xFFFAF4, 0xC9A37E, 0xFFFCF8, 0xE6D2BE, 0xFFF6EC, 0xC9A37E,
        0x5A3C15, 0xFDEEDD, 0xF0D8BE, 0xCDF2FF, 0xA8E4FF, 0x7CD6FF, 0x9FE2FF, 0x6ED0FF, 0x40BFFF};
    static const std::vector<uint32_t> dark{
        0x3C3C3C, 0x4A4A4A, 0x555555, 0xE6A04A, 0x5E5E5E, 0x2A2A2A, 0x444444, 0x5A5A5A, 0x606060, 0x2A2A2A,
        0xF0F0F0, 0x585858, 0x484848, 0x7A6A5A, 0x6E5E4E, 0x625242, 0x8A6A40, 0x7A5C36, 0x6A4E2C};
    switch (theme) {
    case viewer::Theme::Blue:
        return blue;
    case viewer::Theme::Dark:
        return dark;
    default:
        return light;
    }
}

// Gives null both for a null handle and for a name the library lacks, so callers test the result
// before calling it. F must be the pointer type of the export's real signature, since nothing
// checks the cast.
template <typename F> F exported(void* handle, const char* name) {
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

} // namespace

Host& host() {
    static Host instance;
    return instance;
}

// The view is given a function instead of a colour, so each call reads entry 1 of the current
// table, even after setTheme or setGuiColor.
Host::Host()
    : progressOnTerminal(win::standardErrorIsTerminal()), guiColors(themeColors(viewer::Theme::Light)),
      view_(model, [this] { return guiColor(1); }) {
    // Maximised, as Pelorin is used: the plug-in's dialogs, centred on the screen and owned by this window,
    // show whole within it.
    mainWindow_ = CreateWindowExW(0, u"PelorinMainWindow", u"Pelorin", 0, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), nullptr, mainWindowProcedure);
    // The window system's message boxes (the plug-in's own questions) take the same answers as Pelorin's
    // and are listed with them.
    win::setMessageBoxAnswers(win::MessageBoxAnswers{
        [this]() -> std::optional<int> {
            // This is the same queue that showMessage uses, so answers are consumed in the order
            // the questions appear, whichever way they are asked. An empty result means no answer
            // was prepared.
            if (messageAnswers.empty())
                return std::nullopt;
            int answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        },
        [this](std::u16string_view caption, std::u16string_view text, UINT type, int answer) {
            messages.push_back(MessageShown{std::u16string(caption), std::u16string(text), type, answer});
        }});
}

Host::~Host() {
    // The installed handlers capture this object, so they are replaced before it goes away.
    win::setMessageBoxAnswers({});
}

std::string Host::progressLine(const ProgressState& state) {
    constexpr int Width = 30;
    // The clamp keeps the number of filled cells between 0 and 30, so the count of blanks can't go
    // negative. Position 45 gives 45 * 30 / 100 = 13 filled cells, 17 blanks and "45%".
    int percent = std::clamp(state.position, 0, 100);
    int filled = percent * Width / 100;
    return win::toUtf8(state.caption) + " [" + std::string(size_t(filled), '#') +
           std::string(size_t(Width - filled), ' ') + "] " + std::to_string(percent) + "%";
}

void Host::drawProgress() {
    if (!progressOnTerminal)
        return;
    // One line, redrawn in place; closing the bar ends the line.
    std::fputs(("\r" + progressLine(progress)).c_str(), stderr);
    if (!progress.shown)
        std::fputs("\n", stderr);
    std::fflush(stderr);
}

// Plug-in records are only dropped here: on_plugin_unload and dlclose belong to unloadPlugin and
// unloadAll. Ids start again at 1, and no callback is fired for the values put back.
void Host::reset() {
    model.clear();
    plugins.clear();
    nextPluginId = 1;
    groups.clear();
    buttons.clear();
    tabSheets.clear();
    activeTabSheet = clickedButton = drawObjectId = 0;
    openAnswers.clear();
    win::clearSaveAnswers();
    messageAnswers.clear();
    progressCancelAt = 0;
    language = u"en";
    openDialogFilter.clear();
    chosenFile.reset();
    messages.clear();
    messagesListed = 0;
    progress = {};
    progressLog.clear();
    itemCommands.clear();
    projectNeedsSave = false;
    refusedEntries.clear();
    entriesBeforeSave.reset();
    guiTheme = viewer::answerOf(viewer::Theme::Light);
    touchMode = false;
    guiColors = themeColors(viewer::Theme::Light);
    view_.reset();
    measureKind = 0;
    measureEntries.clear();
    projectEntries.clear();
    packedEntries.reset();
    projectLimits = {};
    readingEntry.clear();
    writingEntry.clear();
    clearWriteFaults();
    calls.clear();
    recording = true;
    currentProduct = 0;
}

// Ids count up from 1 after a reset and are not reused before the next one. That leaves 0 free to
// mean failure in loadPlugin and all plug-ins in fire.
int32_t Host::registerPlugin(const std::string& name) {
    int32_t id = nextPluginId++;
    LoadedPlugin& p = plugins[id];
    p.id = id;
    p.path = name;
    return id;
}

// Returns the new id, or 0 with the reason in error if the caller passed one. Each failing path
// after dlopen closes the handle again and leaves the registry untouched.
int32_t Host::loadPlugin(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
    // RTLD_LOCAL keeps the exports, which have the same names in each plug-in, from being bound
    // across libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = dlerror();
        return 0;
    }
    // The same library under any name opens to the same handle: Pelorin loads a plug-in once, so a second
    // load would only add its ribbon group again.
    for (auto& [id, loaded] : plugins)
        if (loaded.handle == handle) {
            if (error)
                *error = path + ": this plug-in is already loaded (as " + loaded.path + ")";
            // dlopen counts its openings, so this only gives back the second one; the library
            // stays in place for the plug-in already loaded.
            dlclose(handle);
            return 0;
        }
    auto onLoad = exported<PluginLoadFn>(handle, "on_plugin_load");
    if (!onLoad) {
        if (error)
            *error = path + ": not a Pelorin plug-in (no on_plugin_load)";
        dlclose(handle);
        return 0;
    }
    // The entry is made before any export is called, so a lookup by id during on_plugin_load
    // already finds it.
    int32_t id = registerPlugin(path);
    LoadedPlugin& p = plugins[id];
    p.handle = handle;
    // Pelorin's order: version, information, load.
    viewer::Version ours{5, 36};
    // This export and get_plugin_info are optional: if one is absent its step is skipped and
    // loading goes on. Only on_plugin_load is required.
    if (auto version = exported<ApiVersionFn>(handle, "get_api_verion"))
        version(&ours, &p.version);
    if (auto info = exported<PluginInfoFn>(handle, "get_plugin_info"))
        info(&p.info);
    onLoad(id, 0, mainWindow_);
    p.loaded = true;
    // Kept in a field of its own, apart from the named callbacks: fireColorsChanged reads this
    // field, while fire searches the callbacks.
    if (auto changed = exported<VoidFn>(handle, "on_gui_colors_change"))
        p.colorsChanged = changed;
    // A plug-in loaded into an open model or project starts from it, as if it had been there at its load:
    // it reads its entries of the open project, which Pelorin keeps while the plug-in is away.
    if (modelOpen())
        fire("on_model_load", id);
    return id;
}

// An unknown id does nothing. on_plugin_unload runs while the library is still open and the entry
// still exists; the ribbon buttons, groups and tab sheets go afterwards, so any that the call
// itself adds are removed too.
void Host::unloadPlugin(int32_t id) {
    auto it = plugins.find(id);
    if (it == plugins.end())
        return;
    LoadedPlugin& p = it->second;
    if (p.handle) {
        // Set only once on_plugin_load has returned, so a plug-in that never finished loading is
        // not asked to unload.
        if (p.loaded)
            if (auto unload = exported<VoidFn>(p.handle, "on_plugin_unload"))
                unload();
        dlclose(p.handle);
    }
    std::erase_if(buttons, [id](const RibbonButton& b) { return b.plugin == id; });
    std::erase_if(groups, [id](const RibbonGroup& g) { return g.plugin == id; });
    std::erase_if(tabSheets, [id](const TabSheet& t) { return t.plugin == id; });
    plugins.erase(it);
}

// Takes the first entry afresh each round, because unloadPlugin erases from the map and an
// iterator kept across the call would be invalid.
void Host::unloadAll() {
    while (!plugins.empty())
        unloadPlugin(plugins.begin()->first);
}

LoadedPlugin* Host::plugin(int32_t id) {
    auto it = plugins.find(id);
    return it == plugins.end() ? nullptr : &it->second;
}

LoadedPlugin* Host::firstPlugin() {
    return plugins.empty() ? nullptr : &plugins.begin()->second;
}

// Calls what is registered under this name, for one plug-in or, with 0, for all of them. A name
// registered twice is called twice. The result tells whether any registration was found.
bool Host::fire(const std::string& registration, int32_t onlyPlugin) {
    bool fired = false;
    // Copy: a callback may register or unload.
    std::vector<std::pair<int32_t, void*>> targets;
    for (auto& [id, p] : plugins)
        if (onlyPlugin == 0 || id == onlyPlugin)
            for (auto& [name, callback] : p.callbacks)
                if (name == registration)
                    targets.emplace_back(id, callback);
    for (auto& [id, callback] : targets) {
        fired = true;
        if (registration == "on_tab_sheet_placement" || registration == "on_tab_sheet_change") {
            // Needs a record; fired through placeTabSheet / changeTabSheet with the plug-in's sheet.
            for (auto& sheet : tabSheets)
                if (sheet.plugin == id) {
                    if (registration == "on_tab_sheet_placement")
                        placeTabSheet(sheet.handle, 320, 600);
                    else
                        changeTabSheet(sheet.handle);
                    // Only the first sheet of the plug-in is used; with no sheet, its turn makes
                    // no call.
                    break;
                }
        } else if (registration == "on_plugin_message") {
            // This callback has a signature with two arguments, so it needs its own cast; calling
            // it through the plain Callback type would be undefined behaviour.
            reinterpret_cast<MessageCallback>(callback)(0, 0);
        } else {
            reinterpret_cast<Callback>(callback)();
        }
    }
    return fired;
}

void Host::fireModelLoaded() {
    fire("on_model_load");
}

RibbonButton* Host::button(int32_t id) {
    for (auto& b : buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// The id is stored before the call so that the callback can ask which button was clicked. An
// unknown id, or a button without a callback, leaves the previous value in place.
void Host::clickButton(int32_t id) {
    RibbonButton* b = button(id);
    if (!b || !b->callback)
        return;
    clickedButton = id;
    b->callback();
}

// Gallery items share clickedButton with ribbon buttons, so the item replaces the last button
// clicked.
void Host::openGalleryContextMenu(int32_t item) {
    clickedButton = item;
    fire("on_gallery_item_context_menu");
}

void Host::clickDrawObject(int32_t id) {
    drawObjectId = id;
    fire("on_draw_object_click");
}

// The window gets its new bounds before the callback runs, so both the window and the record show
// the same size. Only the plug-in that owns the sheet is told.
void Host::placeTabSheet(int32_t handle, int32_t width, int32_t height) {
    for (auto& sheet : tabSheets) {
        if (sheet.handle != handle)
            continue;
        win::setWindowBounds(sheet.area, 0, 0, width, height);
        // The record lives on the stack, so the pointer passed on is valid only during the
        // callback.
        viewer::TabSheetPlacement record{handle, sheet.area, width, height};
        if (LoadedPlugin* p = plugin(sheet.plugin))
            for (auto& [name, callback] : p->callbacks)
                if (name == "on_tab_sheet_placement")
                    reinterpret_cast<TabSheetCallback>(callback)(&record);
    }
}

// Unlike a placement, a change goes to every plug-in registered for it, not just the owner of the
// sheet.
void Host::changeTabSheet(int32_t handle) {
    activeTabSheet = handle;
    viewer::TabSheetChange record{handle};
    for (auto& [id, p] : plugins)
        for (auto& [name, callback] : p.callbacks)
            if (name == "on_tab_sheet_change")
                reinterpret_cast<TabSheetCallback>(callback)(&record);
}

uint32_t Host::guiColor(int32_t index) const {
    return index >= 0 && size_t(index) < guiColors.size() ? guiColors[size_t(index)] : 0;
}

// Replaces the whole table, so single colours set through setGuiColor, and entries added beyond
// the theme's own, are lost. guiTheme keeps the number as given.
void Host::setTheme(uint32_t theme) {
    guiTheme = theme;
    guiColors = themeColors(viewer::themeOf(theme));
    fireColorsChanged();
}

void Host::setGuiColor(int32_t index, uint32_t color) {
    if (index < 0)
        return;
    // The table grows to reach the index, with 0 in the gap: setting index 21 in a table of 19
    // gives 22 entries, with 19 and 20 at 0.
    if (size_t(index) >= guiColors.size())
        guiColors.resize(size_t(index) + 1, 0);
    guiColors[size_t(index)] = color;
    fireColorsChanged();
}

void Host::fireColorsChanged() {
    // Copy: a plug-in may unload while it recolours.
    std::vector<std::function<void()>> targets;
    for (auto& [id, p] : plugins)
        if (p.colorsChanged)
            targets.push_back(p.colorsChanged);
    for (auto& changed : targets)
        changed();
}

void Host::fireSelectionChanged() {
    fire("on_selection_change");
}

// Leaves currentProduct as it was, whereas selectIds sets it.
void Host::selectAll() {
    for (Object* o : model.objects())
        o->selected = true;
    fireSelectionChanged();
}

void Host::selectNone() {
    selectIds({});
}

// Replaces the selection. Ids not in the model select nothing, but the last id given becomes
// currentProduct without that check: {4, 9} gives 9, and an empty list gives 0. The event is fired
// even if the selection stays the same.
void Host::selectIds(const std::vector<uint64_t>& ids) {
    for (Object* o : model.objects())
        o->selected = false;
    for (uint64_t id : ids)
        if (Object* o = model.find(id))
            o->selected = true;
    currentProduct = ids.empty() ? 0 : ids.back();
    fireSelectionChanged();
}

// The ids come in the model's order, not in the order they were passed to selectIds.
std::vector<uint64_t> Host::selectedIds() const {
    std::vector<uint64_t> ids;
    model.forEachInOrder([&](const Object& o) {
        if (o.selected)
            ids.push_back(o.id);
    });
    return ids;
}

// Files are matched by name pattern in the win layer, while entries are remembered here by name;
// the entry argument counts only for Write::Entry.
void Host::failWrites(Write what, const std::u16string& entry) {
    switch (what) {
    case Write::Project:
        win::failWrites("*.plx");
        break;
    case Write::Entry:
        failingEntries.insert(entry);
        break;
    case Write::Settings:
        win::failWrites("settings.xml");
        break;
    case Write::Workbook:
        win::failWrites("*.xlsx");
        break;
    }
}

void Host::clearWriteFaults() {
    failingEntries.clear();
    win::clearWriteFaults();
}

int32_t Host::showMessage(std::u16string_view caption, std::u16string_view text, uint32_t flags) {
    int32_t answer;
    if (!messageAnswers.empty()) {
        answer = messageAnswers.front();
        messageAnswers.pop_front();
    } else {
        // Closed without a choice: Windows answers Cancel where there is one, else the box's "no".
        uint32_t buttons = flags & 0xF;
        // The low four bits of the flags hold the kind of buttons and the rest holds icons and
        // options. MB_YESNO with a question icon is 0x24, which masks to 4, MB_YESNO, and so
        // answers IDNO.
        answer = buttons == MB_YESNO ? IDNO : buttons == MB_OK ? IDOK : IDCANCEL;
    }
    messages.push_back(MessageShown{std::u16string(caption), std::u16string(text), flags, answer});
    return answer;
}

// Hands out space from the last block and starts a new one when the rest is too small, leaving
// that rest unused. Blocks are never resized, so earlier pointers stay valid even when the vector
// moves its elements. A request above BlockSize gets a block of exactly its size.
char* CallLog::room(std::vector<Block>& blocks, size_t size) {
    if (blocks.empty() || blocks.back().size - blocks.back().used < size) {
        size_t bytes = std::max(BlockSize, size);
        blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(bytes), bytes, 0});
    }
    Block& block = blocks.back();
    char* at = block.bytes.get() + block.used;
    block.used += size;
    return at;
}

// Returns the number of a stored text, reusing it if the same text was seen recently. Each hash
// and tag lead to one slot, and a newcomer overwrites it, so a text may be stored again later;
// that costs space but each number still finds its text.
uint32_t CallLog::keep(Tag tag, std::string_view bytes) {
    if (!recent_)
        recent_ = std::make_unique<Recent[]>(RecentSlots);
    size_t hash = std::hash<std::string_view>()(bytes);
    Recent& slot = recent_[(hash ^ size_t(tag)) % RecentSlots];
    // Equal hashes don't prove equal texts, so the bytes are compared as well.
    if (slot.tag == tag && slot.hash == hash && kept_[slot.number] == bytes)
        return slot.number;
    char* at = room(texts_, bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    // The number is the index the next line fills: with three texts kept, the new one gets 3.
    slot = Recent{hash, uint32_t(kept_.size()), tag};
    kept_.emplace_back(at, bytes.size());
    return slot.number;
}

void CallLog::clear() {
    formatted_.clear();
    dropPending();
}

// The views in kept_ point into texts_, and the slots in recent_ hold indices into kept_. All
// three must go together, or a later match would lead to a text that no longer exists.
void CallLog::dropPending() const {
    blocks_.clear();
    pending_ = 0;
    // The texts go with the calls that held their numbers; a text that comes again is kept anew.
    texts_.clear();
    kept_.clear();
    recent_.reset();
}

// Formatting is put off until someone reads. The reference is to the log's own list, which a later
// read, take or clear can change.
const std::vector<HostCall>& CallLog::calls() const {
    format();
    return formatted_;
}

// Leaves the list empty, so the next take returns only calls logged since.
std::vector<HostCall> CallLog::take() {
    format();
    std::vector<HostCall> result;
    result.swap(formatted_);
    return result;
}

// Decodes the blocks in order. Each item is a one-byte tag followed by its value, and a Call tag
// opens a call whose arguments follow until the next one. Call, Signed 3, Flag 1 becomes the
// call's name with the arguments "3, true".
void CallLog::format() const {
    formatted_.reserve(formatted_.size() + pending_);
    for (const Block& block : blocks_) {
        const char* at = block.bytes.get();
        const char* end = at + block.used;
        // Values lie directly after one-byte tags and so may be unaligned; copying them out avoids
        // reading through a misaligned pointer.
        auto read = [&at](auto& value) {
            std::memcpy(&value, at, sizeof value);
            at += sizeof value;
        };
        auto text = [this, &read] {
            uint32_t number;
            read(number);
            return kept_[number];
        };
        while (at < end) {
            Tag tag = Tag(*at++);
            if (tag == Call) {
                // Only the pointer to the name was stored, so the name must live until it is
                // formatted, as a string literal does.
                const char* name;
                read(name);
                formatted_.push_back(HostCall{name, {}});
                continue;
            }
            // Relies on a Call tag having come before any argument; the list must not be empty
            // here.
            std::string& arguments = formatted_.back().arguments;
            if (!arguments.empty())
                arguments += ", ";
            switch (tag) {
            // Handled before the switch, so it isn't reached.
            case Call:
                break;
            case Signed: {
                int64_t v;
                read(v);
                arguments += logArg(v);
                break;
            }
            case Unsigned: {
                uint64_t v;
                read(v);
                arguments += logArg(v);
                break;
            }
            case Real: {
                double v;
                read(v);
                arguments += logArg(v);
                break;
            }
            case Flag:
                arguments += logArg(*at++ != 0);
                break;
            case Pointer: {
                const void* v;
                read(v);
                arguments += logArg(v);
                break;
            }
            // Carries no value and prints null without quotes, which keeps it apart from an empty
            // text, printed as "".
            case NullText:
                arguments += logArg(static_cast<const char*>(nullptr));
                break;
            case Wide: {
                std::string_view bytes = text();
                // The stored length is in bytes, so six bytes make three characters. The copy also
                // gives the alignment and the terminator that the raw bytes don't promise.
                std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
                std::memcpy(wide.data(), bytes.data(), bytes.size());
                arguments += logArg(wide.c_str());
                break;
            }
            case Narrow:
                // A view has no terminator of its own, so it is copied into a string before c_str
                // is taken.
                arguments += logArg(std::string(text()).c_str());
                break;
            case Formatted:
                arguments += text();
                break;
            }
        }
    }
    dropPending(); // every call is a text now
}

// Quoted; built by appending, which also keeps GCC's -Wrestrict false positive on "x" + string away.
std::string logArg(const char16_t* text) {
    return text ? logArg(win::toUtf8(text).c_str()) : "null";
}

std::string logArg(const char* text) {
    if (!text)
        return "null";
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

// Addresses differ from run to run, so only null or not null is written.
std::string logArg(const void* pointer) {
    return pointer ? "ptr" : "null";
}

std::string logArg(bool value) {
    return value ? "true" : "false";
}

std::string logArg(double value) {
    char buffer[64];
    // Gives the shortest digits that read back as the same double, whatever the locale: 0.1 gives
    // "0.1" and 2.0 gives "2". That form always fits in 64 characters, so the error code needs no
    // check.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

} // namespace pelorin
