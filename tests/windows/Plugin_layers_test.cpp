// The plug-in's middle layers: what load sets up and unload takes down, in order; the library's texts
// after unload; the colour change's touch mode, ribbon skin and windows.
#include "Windows_fixture.h"

#include "plugin/frame/Localizer.h"
#include "windows/Plugin_layers.h"
#include "windows/Update_design.h"
#include "windows/Window_layer.h"
#include "zk/grid/Zk_standard_grid.h"
#include "zk/util/Zk_localization.h"

namespace {

// A window of the set that says when it is recoloured and deleted.
class Watched_window : public vcl::Window {
public:
    Watched_window(cpp::PluginBase* plugin, std::vector<std::string>& log) : vcl::Window(plugin), log_(log) {}
    ~Watched_window() override {
        // The globals are read while the destructor runs, so the entry records the order of
        // teardown: had unload deleted the translator first, it would say "translator gone".
        log_.push_back(std::string("window deleted, translator ") + (vcl_zk::localizer() ? "alive" : "gone") +
                       ", design " + (vcl_zk::design() ? "alive" : "gone"));
    }
    void applyHostColors() override {
        log_.push_back(std::string("window recoloured, touch ") +
                       (ZK_standard_grid::touchMode ? "on" : "off"));
    }

private:
    // Refers to the fixture's log, so the entries outlive the window that wrote them.
    std::vector<std::string>& log_;
};

struct Plugin_layers_test : windows_test::WindowsTest {
    void SetUp() override {
        WindowsTest::SetUp();
        pelorin::host().plugin(id)->texts[library_text_key(LT_COMMON_CLOSE)] = u"Close it";
    }
    void TearDown() override {
        // Touch mode and the library's translator are global and outlast the plug-in object, so
        // they are reset here or the next test would start with them.
        ZK_standard_grid::touchMode = false;
        set_library_translator(nullptr);
        WindowsTest::TearDown();
    }
    vcl_zk::PluginBase plugin{nullptr, u"test"};
    std::vector<std::string> log;
};

TEST_F(Plugin_layers_test, LoadSetsUpTranslatorDesignAndLoaderAndUnloadTakesThemDownAfterTheWindows) {
    // The loader's counts and the number of live skins are running totals that earlier tests may
    // have raised, so the checks compare with the values from before load: 3 initialized must
    // become 4.
    DxUnitLoaderCounts before = dxUnitLoaderCounts();
    int skins = TdxCustomRibbonSkin::liveCount;
    plugin.load(id, 0, pelorin::host().mainWindow());
    ASSERT_NE(vcl_zk::localizer(), nullptr);
    ASSERT_NE(vcl_zk::design(), nullptr);
    EXPECT_EQ(vcl_zk::design()->pluginId(), id);
    EXPECT_EQ(dxUnitLoaderCounts().initialized, before.initialized + 1);
    EXPECT_EQ(library_text(LT_COMMON_CLOSE), u"Close it");
    EXPECT_EQ(ZK_custom_button::m_draw_hover.installer, vcl_zk::design());

    plugin.windows.insert(new Watched_window(&plugin, log));
    plugin.unload();
    // Comparing the whole log also proves that the window was deleted once and not recoloured on
    // the way.
    EXPECT_EQ(log, (std::vector<std::string>{"window deleted, translator alive, design alive"}));
    EXPECT_TRUE(plugin.windows.empty());
    EXPECT_EQ(vcl_zk::localizer(), nullptr);
    EXPECT_EQ(vcl_zk::design(), nullptr);
    EXPECT_EQ(TdxCustomRibbonSkin::liveCount, skins);
    EXPECT_EQ(dxUnitLoaderCounts().finalized, before.finalized + 1);
    // The hook stays; with the translator gone the library's texts are empty, not the defaults.
    EXPECT_EQ(library_text(LT_COMMON_CLOSE), u"");
    // The hook named the design as its installer; left set, it would point to a deleted object.
    EXPECT_EQ(ZK_custom_button::m_draw_hover.installer, nullptr);
}

TEST_F(Plugin_layers_test, UnloadWithNoWindowsStillDeletesTranslatorAndDesign) {
    plugin.load(id, 0, pelorin::host().mainWindow());
    plugin.unload();
    EXPECT_EQ(vcl_zk::localizer(), nullptr);
    EXPECT_EQ(vcl_zk::design(), nullptr);
}

TEST_F(Plugin_layers_test, AColourChangeSetsTouchModeAndTheSkinBeforeTheWindowsRecolour) {
    plugin.load(id, 0, pelorin::host().mainWindow());
    plugin.windows.insert(new Watched_window(&plugin, log));
    pelorin::host().touchMode = true;
    theme(2);
    plugin.guiColorsChanged();
    EXPECT_TRUE(ZK_standard_grid::touchMode);
    EXPECT_EQ(vcl_zk::design()->ribbonSkin()->Name(), u"Black2010");
    // The window notes the flag at the moment it is recoloured. Were the flag set only afterwards,
    // the check of touchMode above would still pass, but this entry would read "touch off".
    EXPECT_EQ(log, (std::vector<std::string>{"window recoloured, touch on"}));
    // Deletes the window while the log it writes to still exists.
    plugin.unload();
}

} // namespace
