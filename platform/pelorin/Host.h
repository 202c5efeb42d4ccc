// The stand-in host: its model, the plug-ins it loaded with their callbacks, ribbon items and texts, the
// answers of its dialogs and progress bar, and the log of every call a plug-in made. Tests reach it
// through pelorin::host(); the exported functions of Exports.cpp answer from it.
#pragma once

#include "platform/pelorin/Main_view.h"
#include "platform/pelorin/ifc/Model.h"
#include "platform/win/Win_system.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#define PELORIN_EXPORT __attribute__((visibility("default")))

namespace pelorin {

class PackedEntries;

struct HostCall {
    std::string name;
    std::string arguments; // comma-separated, as the call log prints them
};

// The log of every host function a plug-in called. A call's arguments are copied as they came into blocks
// of memory that never move and made into texts only when the log is read: a plug-in that writes a
// property to every object of a large model calls the host millions of times, and a text per call, or a
// buffer copied as it grew, was most of what those calls cost. A text argument is kept once while the
// same text keeps coming (a set's name, a property's name, a value written to many objects) and the call
// holds its number: such calls then take a third of the memory.
class PELORIN_EXPORT CallLog {
public:
    // Arguments: integers, doubles, booleans, texts (const char16_t*, const char*, null or not), other
    // pointers (logged as "ptr" or "null"), and std::string, logged as it stands.
    template <typename... A> void add(const char* name, const A&... args) {
        piece(Call, &name, sizeof name);
        ++pending_;
        (put<std::decay_t<const A>>(args), ...); // a text literal as the pointer it is
    }
    size_t size() const { return formatted_.size() + pending_; }
    bool empty() const { return size() == 0; }
    void clear();
    // The calls as texts; formats those not formatted yet.
    const std::vector<HostCall>& calls() const;
    std::vector<HostCall>::const_iterator begin() const { return calls().begin(); }
    std::vector<HostCall>::const_iterator end() const { return calls().end(); }
    const HostCall& operator[](size_t i) const { return calls()[i]; }
    const HostCall& back() const { return calls().back(); }
    // The calls as texts, leaving the log empty.
    std::vector<HostCall> take();

private:
    // Each piece, a tag and what follows it, lies whole in one block.
    enum Tag : char { Call, Signed, Unsigned, Real, Flag, Pointer, NullText, Wide, Narrow, Formatted };
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0, used = 0;
    };
    static constexpr size_t BlockSize = size_t(1) << 20;
    static char* room(std::vector<Block>& blocks, size_t size);
    void piece(Tag tag, const void* data, size_t size) {
        char* at = room(blocks_, 1 + size);
        *at = tag;
        if (size > 0)
            std::memcpy(at + 1, data, size);
    }
    // A text piece: the tag and the number of the text as kept.
    void text(Tag tag, const void* data, size_t size) {
        uint32_t number = keep(tag, std::string_view(static_cast<const char*>(data), size));
        piece(tag, &number, sizeof number);
    }
    uint32_t keep(Tag tag, std::string_view bytes);
    template <typename D> void put(const D& value) {
        if constexpr (std::is_same_v<D, bool>) {
            char v = value ? 1 : 0;
            piece(Flag, &v, 1);
        } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
            int64_t v = value;
            piece(Signed, &v, sizeof v);
        } else if constexpr (std::is_integral_v<D>) {
            uint64_t v = value;
            piece(Unsigned, &v, sizeof v);
        } else if constexpr (std::is_floating_point_v<D>) {
            double v = value;
            piece(Real, &v, sizeof v);
        } else if constexpr (std::is_same_v<D, std::string>) {
            text(Formatted, value.data(), value.size());
        } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
            if (!value)
                piece(NullText, nullptr, 0);
            else
                text(Wide, value, std::char_traits<char16_t>::length(value) * sizeof(char16_t));
        } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            if (!value)
                piece(NullText, nullptr, 0);
            else
                text(Narrow, value, std::char_traits<char>::length(value));
        } else {
            static_assert(std::is_pointer_v<D>, "the call log takes numbers, texts and pointers");
            const void* v = value;
            piece(Pointer, &v, sizeof v);
        }
    }
    void format() const;
    // Forgets the calls not formatted and their texts.
    void dropPending() const;

    mutable std::vector<HostCall> formatted_;
    mutable std::vector<Block> blocks_; // the calls after formatted_, not formatted yet
    mutable size_t pending_ = 0;
    // The texts of those calls by number, each in a block of its own memory (texts_); the texts met last,
    // by their hash, to find a text that comes again.
    mutable std::vector<Block> texts_;
    mutable std::vector<std::string_view> kept_;
    struct Recent {
        size_t hash = 0;
        uint32_t number = 0;
        Tag tag = Call; // Call: the slot is empty
    };
    static constexpr size_t RecentSlots = 1024;
    mutable std::unique_ptr<Recent[]> recent_;
};

struct RibbonGroup {
    int32_t id;
    int32_t plugin;
    std::u16string caption;
};

struct RibbonButton {
    int32_t id;
    int32_t plugin;
    std::optional<int32_t> group; // none: outside every group
    Callback callback;
    std::u16string text, hint, image, smallImage;
    bool inContextMenu = false;
};

struct TabSheet {
    int32_t handle;
    int32_t plugin;
    std::u16string caption;
    HWND area;
};

struct MessageShown {
    std::u16string caption, text;
    uint32_t flags;
    int32_t answer;
};

struct ProgressState {
    bool shown = false;
    std::u16string caption;
    int32_t position = 0;
    int32_t updates = 0; // since the bar was opened
};

// One measurement entry of a measurement scenario.
struct MeasureEntry {
    double value = 0.0;
    uint64_t objectId = 0;
    uint64_t secondObjectId = 0;
    std::vector<uint8_t> detail;
};

struct LoadedPlugin {
    int32_t id = 0;
    std::string path;
    void* handle = nullptr;
    viewer::PluginInfo info{};
    viewer::Version version{};
    std::vector<std::pair<std::string, void*>> callbacks; // registration name, callback; in order
    std::unordered_map<std::string, std::u16string> texts;
    bool loaded = false;
    // The plug-in's on_gui_colors_change export (set by hand for a plug-in linked into a test).
    std::function<void()> colorsChanged;
};

class PELORIN_EXPORT Host {
public:
    Host();
    ~Host();

    // Forgets the model, the plug-ins' registrations, the answers and the log (between tests).
    void reset();

    Model model;
    // Whether a model or project is open, so that a load replaces it and a plug-in loaded now is told of it.
    bool modelOpen() const { return !model.path.empty() || model.size(); }

    // Plug-ins. load() calls the exports in Pelorin's order; answers the plug-in id, 0 on failure.
    int32_t loadPlugin(const std::string& path, std::string* error = nullptr);
    void unloadPlugin(int32_t id);
    void unloadAll();
    LoadedPlugin* plugin(int32_t id);
    LoadedPlugin* firstPlugin();
    // Registers a plug-in that is linked into the program (tests): no library is opened.
    int32_t registerPlugin(const std::string& name);

    // Events, as Pelorin fires them; to one plug-in only when its id is given. False when no plug-in
    // registered it.
    bool fire(const std::string& registration, int32_t onlyPlugin = 0);
    void fireModelLoaded();
    void clickButton(int32_t button);
    void openGalleryContextMenu(int32_t item);
    void clickDrawObject(int32_t id);
    void placeTabSheet(int32_t handle, int32_t width, int32_t height);
    void changeTabSheet(int32_t handle);

    // Selection and the current object; each change fires the selection event.
    void selectAll();
    void selectNone();
    void selectIds(const std::vector<uint64_t>& ids);
    std::vector<uint64_t> selectedIds() const;
    uint64_t currentProduct = 0;

    // Ribbon and tab sheets made by plug-ins.
    std::vector<RibbonGroup> groups;
    std::vector<RibbonButton> buttons;
    std::vector<TabSheet> tabSheets;
    int32_t activeTabSheet = 0;
    int32_t clickedButton = 0;
    int32_t drawObjectId = 0;
    RibbonButton* button(int32_t id);

    // Answers that the script or a test gives in advance.
    std::deque<std::u16string> openAnswers;
    std::deque<int32_t> messageAnswers;
    int32_t progressCancelAt = 0; // the bar answers 0 at this update (0: never)
    std::u16string language = u"en";
    std::u16string openDialogFilter;
    std::optional<std::u16string> chosenFile;
    std::vector<MessageShown> messages;
    // How many of them the script's `messages` listed already.
    size_t messagesListed = 0;
    ProgressState progress;
    // Pelorin shows its progress bar to the user: the host draws it on standard error when that is a
    // terminal, never into a file or pipe. progressLine is the bar as drawn.
    bool progressOnTerminal = false;
    void drawProgress();
    static std::string progressLine(const ProgressState& state);
    std::vector<std::u16string> progressLog;
    std::vector<std::u16string> itemCommands;
    bool projectNeedsSave = false;
    // Pelorin's look: the theme code and its numbered interface colours (Windows order, red in the low
    // byte). setTheme takes the theme's own colour table; both setters tell the plug-ins.
    uint32_t guiTheme = viewer::answerOf(viewer::Theme::Light);
    bool touchMode = false;
    std::vector<uint32_t> guiColors;
    uint32_t guiColor(int32_t index) const;
    void setTheme(uint32_t theme);
    void setGuiColor(int32_t index, uint32_t color);
    void fireColorsChanged();
    // Measurement scenario.
    uint32_t measureKind = 0;
    std::vector<MeasureEntry> measureEntries;

    // Project entries a plug-in wrote since the project was opened (or a test set); they hide the
    // entries of the same name still packed.
    std::map<std::u16string, std::string> projectEntries;
    // The plug-ins' entries of the open project file as it holds them, unpacked only when a plug-in reads
    // one; none when no project is open.
    std::shared_ptr<PackedEntries> packedEntries;
    // What a project file holds at most, unpacked: each entry (a plug-in counts an entry's bytes in 32
    // bits) and all of them together. A save that would pack more refuses before it writes, saying why;
    // an open refuses a file whose own entries (the model's path, the stored changes) declare more before
    // it unpacks anything, and a plug-in's entry that declares more reads as damaged. Lowered by tests.
    struct ProjectLimits {
        uint64_t entryBytes = uint64_t(INT32_MAX);
        uint64_t totalBytes = uint64_t(3) << 30;
    } projectLimits;
    std::u16string readingEntry;
    std::u16string writingEntry;
    // Fault switch: opening these entries for writing fails (full names, "Metrolis/DataSheet.xml").
    std::set<std::u16string> failingEntries;
    // The entries a plug-in could not write during the save under way: such a save fails as a whole.
    std::vector<std::u16string> refusedEntries;
    // During a save, the entries the plug-ins opened, as they were before (none when there was none): a
    // failed save puts them back. Only these are kept aside, so that a save holds no second copy of the
    // entries it does not change.
    std::optional<std::map<std::u16string, std::optional<std::string>>> entriesBeforeSave;
    // Makes the chosen writes fail as a full disk would, until clearWriteFaults: the project file (any
    // .plx), one entry by its full name, the settings file ("settings.xml"), report workbooks (any .xlsx).
    enum class Write { Project, Entry, Settings, Workbook };
    void failWrites(Write what, const std::u16string& entry = {});
    void clearWriteFaults();

    // The call log of every host function a plug-in called.
    CallLog calls;
    template <typename... A> void record(const char* name, const A&... args) {
        if (recording)
            calls.add(name, args...);
    }
    // Benchmarks switch the log off, so that the host's calls cost what Pelorin's would.
    bool recording = true;
    std::vector<HostCall> takeCalls() { return calls.take(); }

    // Pelorin's main window, owner of the plug-ins' windows.
    HWND mainWindow() const { return mainWindow_; }
    // The model view inside it.
    MainView& view() { return view_; }
    const MainView& view() const { return view_; }

    // A message box as Pelorin shows it: answered from messageAnswers, else as closed without a choice.
    int32_t showMessage(std::u16string_view caption, std::u16string_view text, uint32_t flags);

    int32_t nextPluginId = 1;
    std::map<int32_t, LoadedPlugin> plugins;

private:
    void fireSelectionChanged();
    HWND mainWindow_ = nullptr;
    MainView view_;
};

PELORIN_EXPORT Host& host();

// Call-log formatting of one argument.
PELORIN_EXPORT std::string logArg(const char16_t* text);
PELORIN_EXPORT std::string logArg(const char* text);
PELORIN_EXPORT std::string logArg(const void* pointer);
PELORIN_EXPORT std::string logArg(bool value);
PELORIN_EXPORT std::string logArg(double value);
inline std::string logArg(const std::string& formatted) {
    return formatted;
}
template <typename T>
requires std::is_integral_v<T> std::string logArg(T value) {
    return std::to_string(value);
}

} // namespace pelorin
