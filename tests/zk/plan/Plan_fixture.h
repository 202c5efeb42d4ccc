// A schedule control on a form, over a small tree whose rows the owner's events fill with works.
#pragma once

#include "platform/vcl/Forms.h"
#include "zk/plan/Zk_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

struct Plan_fixture : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    ZK::TPlan* plan = nullptr;
    std::unique_ptr<Smp_Node_Ex> root;
    // The works of each node, by the node's Data.
    std::map<uintptr_t, std::vector<ZK::TWork>> works;

    void SetUp() override {
        form->SetName(u"PlanForm");
        form->SetBounds(0, 0, 700, 300);
        plan = new ZK::TPlan(form.get());
        plan->SetName(u"Plan");
        plan->Font()->SetName(u"DejaVu Sans Mono");
        plan->Font()->SetHeight(-12);
        plan->SetParent(form.get());
        plan->OnGetWorks = [this](TObject*, ZK::TRow* row) {
            for (const ZK::TWork& w : works[row->Node->Data])
                row->Works.push_back(w);
        };
    }

    ZK::TColumn* addColumn(const char16_t* caption, int width) {
        ZK::TColumn* c = plan->Columns()->Add();
        c->SetCaption(caption);
        c->SetWidth(width);
        return c;
    }

    // A node with the Data under a parent (none: the root), expanded.
    Smp_Node_Ex* node(uintptr_t data, Smp_Node_Ex* parent = nullptr) {
        auto* n = new Smp_Node_Ex;
        n->Data = data;
        n->set_expanded(true);
        if (parent) {
            parent->append_child(n);
        } else {
            root.reset(n);
        }
        return n;
    }

    ZK::TWork work(int start, int stop, uint32_t id, TColor color = TColorOf(0xE0A040), uint8_t kind = 0) {
        ZK::TWork w;
        w.Start = start;
        w.Stop = stop;
        w.Id = id;
        w.Color = color;
        w.Kind = kind;
        return w;
    }

    // Sizes the control, so that its ranges and buffer follow the client area.
    void place(int width, int height) { plan->SetBounds(0, 0, width, height); }
};
