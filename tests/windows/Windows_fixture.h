// Pelorin linked into the test program with one registered plug-in id, its colours set to values that
// tell the indices apart (colour i is 0x010101 * (i + 1)).
#pragma once

#include "platform/pelorin/Host.h"
#include "platform/vcl/Graphics.h"
#include "plugin/frame/Exports.h"
#include "plugin/frame/Host_api.h"
#include "tests/support/Fresh_host.h"

#include <gtest/gtest.h>

namespace windows_test {

inline TColor hostColor(int index) {
    return TColor(0x010101 * (index + 1));
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        id = testing_support::freshHost("test");
        for (int i = 0; i <= 18; ++i)
            pelorin::host().guiColors[size_t(i)] = uint32_t(hostColor(i));
    }
    void TearDown() override {
        host_api::unbind();
        pelorin::host().reset();
    }
    void theme(uint32_t word) { pelorin::host().guiTheme = word; }

    int32_t id = 0;
};

} // namespace windows_test
