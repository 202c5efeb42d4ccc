// ZK::GridAccessible: a grid's cells as simple children of its accessible object (id: row x 1000 +
// column + 1).
#pragma once

#include "zk/util/Zk_accessible.h"

class ZK_standard_grid;

namespace ZK {

class GridAccessible : public Accessible {
public:
    explicit GridAccessible(ZK_standard_grid* grid);
    // The grid is going away: the object answers nothing for it from now on.
    void detach();

protected:
    Accessible* clone() override;
    LONG childCount() override;
    BSTR childName(LONG id) override;
    LONG childRole(LONG id) override;
    LONG childState(LONG id) override;
    LONG selectedChild() override;
    bool validChild(LONG id) override;
    LONG nextChild(LONG after) override;

private:
    ZK_standard_grid* grid_;
    int announcedCol_ = 0;
};

} // namespace ZK
