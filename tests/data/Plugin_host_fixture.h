// The stand-in host linked into the test program, with a plain plug-in object that has loaded the
// plug-in's English texts.
#pragma once

#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "tests/support/Fresh_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t id = testing_support::freshHost("metrolis");
        plugin = std::make_unique<cpp::PluginBase>(nullptr, u"metrolis");
        plugin->pluginId = id;
        ASSERT_TRUE(
            load_texts(plugin->pluginId,
                       UnicodeString::fromUtf8(METROLIS_SOURCE_DIR "/plugin/metrolis_data/lang.en").c_str()));
    }
    void TearDown() override {
        plugin.reset();
        host_api::unbind();
        pelorin::host().reset();
        FormatSettings = TFormatSettings();
    }

    std::u16string text(const char* key) const { return cpp::getTextString(*plugin, key); }

    std::unique_ptr<cpp::PluginBase> plugin;
};

} // namespace testing_support
