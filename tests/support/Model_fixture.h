// The stand-in host linked into the test program, an empty model, and the object-information store
// bound to it; tests build their model, then call readModel().
#pragma once

#include "objects/info/Object_info.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "tests/support/Fresh_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testing_support {

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pluginId = freshHost("metrolis");
        objects::info().setPluginId(pluginId);
        objects::info().colorBatch = 0;
        readModel();
    }
    void TearDown() override {
        objects::info().readModel(); // forgets the records before the model's texts go
        host_api::unbind();
        pelorin::host().reset();
    }

    pelorin::Model& model() { return pelorin::host().model; }
    uint64_t add(std::u16string entity, std::u16string name = {}, uint64_t parent = 0, int32_t kind = 0) {
        pelorin::ObjectSpec spec;
        spec.entity = std::move(entity);
        spec.name = std::move(name);
        spec.parent = parent;
        spec.kind = kind;
        return model().add(spec);
    }
    void readModel() {
        objects::info().readModel();
        pelorin::host().takeCalls();
    }
    // How many calls of that host function the plug-in made since the last takeCalls().
    size_t callsOf(const std::string& name) const {
        const auto& calls = pelorin::host().calls;
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [&](const pelorin::HostCall& c) { return c.name == name; }));
    }

    int32_t pluginId = 0;
};

} // namespace testing_support
