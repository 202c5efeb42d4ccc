// The plug-in frame against the stand-in host linked into this program: binding, exports, trampolines
// and the base class.
#include "platform/pelorin/Host.h"
#include "plugin/frame/Exports.h"
#include "plugin/frame/Host_api.h"
#include "tests/support/Fresh_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

extern "C" {
void get_api_verion(const viewer::Version*, viewer::Version*);
void get_plugin_info(viewer::PluginInfo*);
void on_plugin_load(int32_t, uint8_t, HWND);
void on_plugin_unload();
int32_t on_drag_enter(int32_t, int32_t, int32_t);
int32_t on_drag_over(int32_t, int32_t, int32_t);
int32_t on_drop(int32_t, int32_t, int32_t, int32_t);
void free_plugin();
}

namespace {

// Records which event operations ran, with their ids.
class RecordingPlugin : public cpp::PluginBase {
public:
    // The address of an export linked into this program makes the program itself the plug-in's
    // module, from which the folder names are derived.
    explicit RecordingPlugin(std::vector<std::string>& events)
        : cpp::PluginBase(ModuleOfAddress(reinterpret_cast<const void*>(&get_api_verion)), u"metrolis"),
          events_(events) {}
    // Writes to the list during destruction, so the list must outlive the plug-in.
    ~RecordingPlugin() override { events_.push_back("destroyed"); }

    void load(int32_t id, uint8_t flag, HWND owner) override {
        // The base class runs first: pluginId is 0 before loading and must be the host's id by the
        // time the button is made.
        cpp::PluginBase::load(id, flag, owner);
        button = create_button(pluginId, -1, buttonCallback);
        events_.push_back("load");
    }
    void unload() override { events_.push_back("unload"); }
    void buttonClicked(int32_t id) override { events_.push_back("button " + std::to_string(id)); }
    void galleryItemContextMenu(int32_t id) override { events_.push_back("gallery " + std::to_string(id)); }
    void drawObjectClicked(int32_t id) override { events_.push_back("draw " + std::to_string(id)); }
    void pluginMessage(int32_t a, int32_t b) override { events_.push_back("message"); }
    // Throws on purpose, to test that the frame stops an exception before it gets to the host.
    void selectionChanged() override { throw std::runtime_error("broken handler"); }

    int32_t button = 0;
    std::string keptData = "linked data";

private:
    std::vector<std::string>& events_;
};

// At namespace scope because createPlugin is given no list: a plug-in made by attaching writes
// here, and the list can still be read once it is destroyed.
std::vector<std::string> attachedEvents;

} // namespace

// This program plays the plug-in library: attach creates its recording plug-in.
cpp::PluginBase* cpp::createPlugin(HMODULE) {
    // The caller takes ownership; detaching destroys the object.
    return new RecordingPlugin(attachedEvents);
}

namespace {

TEST(LibraryEntry, AttachBindsAndCreatesThePluginDetachDestroysIt) {
    // Names bound beforehand would let the isBound check pass without attach having bound
    // anything.
    host_api::unbind();
    ASSERT_EQ(cpp::pluginSingleton, nullptr);
    EXPECT_TRUE(cpp::dllEntry(nullptr, DLL_PROCESS_ATTACH));
    EXPECT_TRUE(host_api::isBound("get_all_objects_id"));
    ASSERT_NE(cpp::pluginSingleton, nullptr);
    EXPECT_TRUE(cpp::dllEntry(nullptr, DLL_THREAD_ATTACH));
    EXPECT_TRUE(cpp::dllEntry(nullptr, DLL_PROCESS_DETACH));
    EXPECT_EQ(cpp::pluginSingleton, nullptr);
    // No "load" here: attaching creates the plug-in, while loading waits for on_plugin_load.
    EXPECT_EQ(attachedEvents, std::vector<std::string>{"destroyed"});
    host_api::unbind();
}

// Starts a test with a fresh host and a plug-in that is created but not loaded, so that a test can
// look at the state before on_plugin_load or change the host first.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        id = testing_support::freshHost("test");
        // Two pointers to one object: the singleton is what detaching destroys, and plugin gives
        // access to the recording members. plugin dangles after a detach.
        cpp::pluginSingleton = plugin = new RecordingPlugin(events);
    }
    void TearDown() override {
        // Goes first, while the host and the events list still exist for the destructor. The
        // unload test has already detached by now, so a detach with a null singleton must do no
        // harm.
        cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
        host_api::unbind();
        pelorin::host().reset();
    }
    // Gives the names in the order the host holds them, which the registration test compares as
    // well as the names themselves.
    std::vector<std::string> registrations() {
        std::vector<std::string> names;
        for (auto& [name, callback] : pelorin::host().plugin(id)->callbacks)
            names.push_back(name);
        return names;
    }

    std::vector<std::string> events;
    RecordingPlugin* plugin = nullptr;
    int32_t id = 0;
};

TEST_F(FrameTest, HostExportsEveryBoundName) {
    HMODULE program = GetModuleHandleW(nullptr);
    std::set<std::string> unique;
    for (int i = 0; i < host_api::NameCount; ++i) {
        const char* name = host_api::names()[i];
        unique.insert(name);
        EXPECT_NE(GetProcAddress(program, name), nullptr) << name;
        EXPECT_TRUE(host_api::isBound(name)) << name;
    }
    // The set drops duplicates, so a name listed twice would bring the size below the expected
    // number. Adding a name to the table means changing this number too.
    EXPECT_EQ(unique.size(), 254u);
}

TEST_F(FrameTest, ApiVersionIs536WhateverTheHostPasses) {
    for (viewer::Version hostVersion :
         {viewer::Version{1, 0}, viewer::Version{5, 36}, viewer::Version{9, 99}}) {
        // Starts at -1, so a version left unwritten fails instead of passing by chance.
        viewer::Version ours{-1, -1};
        get_api_verion(&hostVersion, &ours);
        EXPECT_EQ(ours.major, 5);
        EXPECT_EQ(ours.minor, 36);
    }
}

TEST_F(FrameTest, LoadRegistersSixteenCallbacksInOrderThenLoads) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    std::vector<std::string> expected = {"on_measure_change",
                                         "on_model_load",
                                         "on_model_clear",
                                         "on_save_plx",
                                         "on_selection_change",
                                         "on_hover",
                                         "on_draw",
                                         "on_draw_object_click",
                                         "on_context_menu",
                                         "on_gallery_item_context_menu",
                                         "on_tab_change",
                                         "on_tab_sheet_placement",
                                         "on_tab_sheet_change",
                                         "on_plugin_message",
                                         "on_property_change",
                                         "on_object_list_changed"};
    EXPECT_EQ(registrations(), expected);
    EXPECT_EQ(events, std::vector<std::string>{"load"});
    EXPECT_EQ(plugin->pluginId, id);
    EXPECT_EQ(plugin->ownerWindow, pelorin::host().mainWindow());
    EXPECT_NE(plugin->buttonCallback, nullptr);
}

TEST_F(FrameTest, ClicksReachThePluginWithTheHostsId) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    // 0 means that no button was made, and clicking it would prove nothing.
    ASSERT_NE(plugin->button, 0);
    pelorin::host().clickButton(plugin->button);
    pelorin::host().openGalleryContextMenu(4242);
    pelorin::host().clickDrawObject(77);
    EXPECT_EQ(events, (std::vector<std::string>{"load", "button " + std::to_string(plugin->button),
                                                "gallery 4242", "draw 77"}));
}

TEST_F(FrameTest, DragCallsAnswerZeroAndMessagesAnswerTrue) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    EXPECT_EQ(on_drag_enter(1, 2, 3), 0);
    EXPECT_EQ(on_drag_over(1, 2, 3), 0);
    EXPECT_EQ(on_drop(1, 2, 3, 4), 0);
    // The host keeps callbacks without their type, so this one is found by name and cast to its
    // real signature. Were it not registered, the loop would check nothing, but the last event
    // would still be "load" and the test would fail below.
    for (auto& [name, callback] : pelorin::host().plugin(id)->callbacks) {
        if (name == "on_plugin_message") {
            EXPECT_TRUE(reinterpret_cast<pelorin::MessageCallback>(callback)(1, 2));
        }
    }
    EXPECT_EQ(events.back(), "message");
}

TEST_F(FrameTest, AnExceptionInAnEventNeverReachesTheHost) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    // Starts after loading, so the captured text comes from the event: the frame must report the
    // exception's message as well as stop it.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(pelorin::host().selectNone());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken handler"), std::string::npos);
}

TEST_F(FrameTest, AfterUnloadThePluginAndItsDataRemainUntilDetach) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    on_plugin_unload();
    free_plugin();
    // ASSERT, because the next line reads through plugin, which would dangle if unloading had
    // destroyed the object.
    ASSERT_EQ(cpp::pluginSingleton, plugin);
    EXPECT_EQ(plugin->keptData, "linked data");
    EXPECT_EQ(events.back(), "unload");
    cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
    EXPECT_EQ(cpp::pluginSingleton, nullptr);
    EXPECT_EQ(events.back(), "destroyed");
}

TEST_F(FrameTest, ModelLoadKeepsThePseudoIds) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    // Still 0 after loading: the ids are fetched when the host reports a loaded model.
    EXPECT_EQ(plugin->allObjectsId, 0u);
    pelorin::host().fireModelLoaded();
    EXPECT_EQ(plugin->allObjectsId, pelorin::AllObjectsId);
    EXPECT_EQ(plugin->selectionId, pelorin::SelectionId);
}

TEST_F(FrameTest, TextsFollowTheHostAndANullKeyAsksNothing) {
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    pelorin::host().plugin(id)->texts["btn_import"] = u"Importovat";
    // Empties the host's log, so that the check after the null key sees that request alone.
    pelorin::host().takeCalls();
    EXPECT_EQ(std::u16string(plugin->getText(nullptr)), u"");
    EXPECT_TRUE(pelorin::host().takeCalls().empty());
    EXPECT_EQ(std::u16string(plugin->getText("btn_import")), u"Importovat");
    // An unknown key gives a null pointer, unlike a null key, which gives an empty text. A string
    // must not be built from this result directly; getTextString turns it into an empty one.
    EXPECT_EQ(plugin->getText("unknown.key"), nullptr);
    EXPECT_EQ(cpp::getTextString(*plugin, "unknown.key"), u"");
}

TEST_F(FrameTest, TextsAskedBeforeLoadUsePluginIdZero) {
    // Drops the calls made during SetUp, leaving exactly the one under test to count.
    pelorin::host().takeCalls();
    plugin->getText("btn_import");
    auto calls = pelorin::host().takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "get_text");
    EXPECT_EQ(calls[0].arguments, "0, \"btn_import\"");
}

// The data folder is named after the module: this test program's file name without extension.
TEST_F(FrameTest, LanguageFileFallsBackToEnglish) {
    namespace fs = std::filesystem;
    fs::path folder(win::toUtf8(plugin->dataPath));
    fs::create_directories(folder);
    std::ofstream(folder / "lang.en") << "btn_import=Import\n";
    // Must be set before loading, which picks the language file. No lang.pl exists, so the first
    // try fails and lang.en follows.
    pelorin::host().language = u"pl";
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    std::vector<std::string> loads;
    for (auto& c : pelorin::host().calls)
        if (c.name == "load_texts")
            loads.push_back(fs::path(c.arguments.substr(c.arguments.find('"') + 1)).filename().string());
    EXPECT_EQ(loads, (std::vector<std::string>{"lang.pl\"", "lang.en\""}));
    EXPECT_EQ(std::u16string(plugin->getText("btn_import")), u"Import");
    // The folder belongs to the program, not to one test, so a lang.en left behind could be found
    // by later tests.
    fs::remove_all(folder);
}

TEST_F(FrameTest, FoldersComeFromTheModuleAndTheUsersDataFolder) {
    std::u16string program = cpp::PluginBase::moduleFileName(plugin->instance);
    // These names follow the test program's file name and change if it is renamed.
    EXPECT_EQ(program, u"test_plugin_frame");
    EXPECT_EQ(plugin->dataFolder(), u"test_plugin_frame_data");
    std::u16string dataPath = plugin->dataPath;
    EXPECT_TRUE(dataPath.ends_with(u"/tests/test_plugin_frame_data/"));
    EXPECT_TRUE(plugin->localPluginPath.ends_with(u"/Pelorin/plugins/test_plugin_frame/"));
    // Without a file name the folder itself comes back. It ends in a slash, so a name can be
    // appended as it is.
    EXPECT_EQ(plugin->dataFilePath(nullptr), dataPath);
    EXPECT_EQ(plugin->dataFilePath(u"import_32.png"), dataPath + u"import_32.png");
}

// Unlike FrameTest, starts with nothing bound and no plug-in, so that a test chooses through
// bindFrom which host functions are found.
class MissingHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        pelorin::host().reset();
        host_api::unbind();
    }
    void TearDown() override {
        cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
        host_api::unbind();
        pelorin::host().reset();
    }
    std::vector<std::string> events; // outlives the plug-in, which TearDown destroys
};

TEST_F(MissingHostTest, AHostWithoutFunctionsLeavesEveryWrapperAnsweringZero) {
    // A lookup that finds nothing, as with a host that exports none of the names. The wrappers
    // must then answer with the zero of their type: 0, null, 0.0 or false.
    host_api::bindFrom([](const char*) -> FARPROC { return nullptr; });
    EXPECT_FALSE(host_api::isBound("get_text"));
    EXPECT_EQ(get_all_objects_id(1), 0u);
    EXPECT_EQ(get_all_objects(1, nullptr, 0), 0);
    EXPECT_EQ(get_text(1, "x"), nullptr);
    EXPECT_EQ(get_volume(1, 5), 0.0);
    EXPECT_FALSE(load_texts(1, u"lang.en"));
    // 0 is neither IDYES nor IDNO, so a caller has to cope with a question that got no answer.
    EXPECT_EQ(message_box(1, u"a", u"b", MB_ICONQUESTION | MB_YESNO), 0);
    EXPECT_EQ(update_progress_bar(1, 5, nullptr, 100, 0), 0);
    select(1, 5, true); // nothing happens, nothing crashes

    // Called on the host object itself and not through a bound wrapper, so it works although
    // nothing is bound.
    int32_t id = pelorin::host().registerPlugin("test");
    cpp::pluginSingleton = new RecordingPlugin(events);
    on_plugin_load(id, 0, nullptr);
    // Registering goes through the unbound wrappers and so has no effect, yet loading must still
    // run to its end.
    EXPECT_TRUE(pelorin::host().plugin(id)->callbacks.empty());
    EXPECT_TRUE(pelorin::host().calls.empty());
    EXPECT_EQ(events, std::vector<std::string>{"load"});
}

TEST_F(MissingHostTest, AHostLackingSomeNamesBindsTheRest) {
    HMODULE program = GetModuleHandleW(nullptr);
    host_api::bindFrom([program](const char* name) -> FARPROC {
        return std::strcmp(name, "get_text") == 0 || std::strcmp(name, "on_hover") == 0
                   ? nullptr
                   : GetProcAddress(program, name);
    });
    EXPECT_FALSE(host_api::isBound("get_text"));
    EXPECT_TRUE(host_api::isBound("get_language"));
    int32_t id = pelorin::host().registerPlugin("test");
    cpp::pluginSingleton = new RecordingPlugin(events);
    on_plugin_load(id, 0, nullptr);
    // Sixteen registrations less on_hover. The missing get_text is no registration and shows in
    // the next line instead.
    EXPECT_EQ(pelorin::host().plugin(id)->callbacks.size(), 15u);
    EXPECT_EQ(cpp::pluginSingleton->getText("btn_import"), nullptr);
}

TEST_F(MissingHostTest, BindingTwiceChangesNothing) {
    // A binding that found nothing still counts as done. bindHostApi would find get_all_objects_id
    // in this program, so the name staying unbound shows that the second binding was skipped;
    // unbind has to come before a new one.
    host_api::bindFrom([](const char*) -> FARPROC { return nullptr; });
    bindHostApi();
    EXPECT_FALSE(host_api::isBound("get_all_objects_id"));
    EXPECT_EQ(get_all_objects_id(1), 0u);
}

} // namespace
