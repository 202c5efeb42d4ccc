// A form to place controls on, and the user's next actions fed to the window system's input source
// (what a person does while a modal dialog waits).
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/win/Win_input.h"
#include "tests/support/Scripted_input.h"
#include "zk/controls/Zk_grid_capability.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using testing_support::Script;

struct Form_fixture : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    void SetUp() override {
        form->SetName(u"TestForm");
        form->SetBounds(100, 100, 400, 300);
    }
    template <class C> C* add(int x, int y, int w, int h, TWinControl* parent = nullptr) {
        auto* c = new C(form.get());
        c->SetParent(parent ? parent : form.get());
        c->SetBounds(x, y, w, h);
        return c;
    }
    static POINT centre(TControl* c) {
        TPoint p = c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2));
        return POINT{p.x, p.y};
    }
};

// The control painted alone into a bitmap of its size, to read its pixels.
inline TObjectPtr<TBitmap> painted(TControl* control) {
    TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
    bmp->SetSize(control->Width(), control->Height());
    control->PaintTo(bmp->Canvas()->Handle(), 0, 0);
    return bmp;
}

// An editors grid as far as its in-cell editors see it: it records how each editing ended.
class Grid_stub : public ZK_editor_host {
public:
    explicit Grid_stub(TWinControl* control) : control_(control) {}
    TWinControl* grid_control() override { return control_; }
    void RemoveEditor(TWinControl* editor) override { removed.push_back(editor); }
    void editor_exit(WORD key, TShiftState shift) override { exits.push_back({key, shift}); }
    void update_current_row_height() override { ++heightUpdates; }
    std::vector<std::pair<WORD, TShiftState>> exits;
    std::vector<TWinControl*> removed;
    int heightUpdates = 0;

private:
    TWinControl* control_;
};
