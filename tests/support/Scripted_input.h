// The user's next actions, fed to the window system's input source one per request: what a person does
// while a modal window waits. Installed for its lifetime.
#pragma once

#include "platform/win/Win_system.h"

#include <deque>
#include <functional>

namespace testing_support {

class Script : public win::InputSource {
public:
    Script() : previous_(win::inputSource()) { win::setInputSource(this); }
    ~Script() override { win::setInputSource(previous_); }
    void then(std::function<void()> action) { actions_.push_back(std::move(action)); }
    bool next() override {
        if (actions_.empty())
            return false;
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action();
        return true;
    }

private:
    std::deque<std::function<void()>> actions_;
    win::InputSource* previous_;
};

} // namespace testing_support
