// Collections that know their owner and tell it of changes, and free notifications between components.
#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks when a collection reports changes to itself, and when components hear of each other's
// end. Small subclasses record the protected callbacks in vectors, which the tests compare after
// each step and clear between steps. A null entry in the updates stands for a change to the
// collection as a whole, an item for a change to that item alone.
class Watched : public TOwnedCollection {
public:
    explicit Watched(TPersistent* owner) : TOwnedCollection(owner, ItemClass<TCollectionItem>()) {}
    std::vector<TCollectionItem*> updates;

protected:
    void Update(TCollectionItem* item) override { updates.push_back(item); }
};

class Item : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    // Changed is protected; false says that only this item changed, so Update receives the item
    // and not null.
    void touch() { Changed(false); }
};

TEST(OwnedCollectionTest, FindsItemsByIdAndTellsOfEveryChange) {
    TPersistent owner;
    Watched c(&owner);
    EXPECT_EQ(c.Owner(), &owner);
    TCollectionItem* a = c.Add();
    TCollectionItem* b = c.Add();
    TCollectionItem* d = c.Add();
    EXPECT_EQ(c.updates.size(), 3u);
    EXPECT_EQ(c.FindItemID(1), b);
    // Delete takes an index, which here still equals the id; afterwards d sits at index 1 but
    // keeps id 2.
    c.Delete(1);
    EXPECT_EQ(c.FindItemID(1), nullptr) << "a deleted item's id is not found";
    EXPECT_EQ(c.FindItemID(2), d);
    EXPECT_EQ(c.FindItemID(0), a);
    EXPECT_EQ(c.FindItemID(7), nullptr);

    c.updates.clear();
    d->SetIndex(0);
    EXPECT_EQ(c.Items(0), d);
    EXPECT_EQ(c.Items(1), a);
    EXPECT_EQ(d->ID(), 2) << "moving keeps the id";
    ASSERT_EQ(c.updates.size(), 1u);
    EXPECT_EQ(c.updates[0], nullptr);

    c.updates.clear();
    c.BeginUpdate();
    c.Add();
    c.Add();
    EXPECT_TRUE(c.updates.empty()) << "held back while updating";
    c.EndUpdate();
    EXPECT_EQ(c.updates.size(), 1u);
    c.updates.clear();
    c.Clear();
    EXPECT_EQ(c.updates.size(), 1u) << "one notice for the whole clearing";

    Watched items(&owner);
    Item changed(&items);
    // Drops whatever was reported when the item joined, so that only touch() is counted.
    items.updates.clear();
    changed.touch();
    ASSERT_EQ(items.updates.size(), 1u);
    EXPECT_EQ(items.updates[0], &changed);
    // A collection frees the items it holds, but this one is a local, so it is taken out before
    // the scope ends.
    changed.SetCollection(nullptr);
}

class Listener : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        // An owner is also notified with opInsert when a component joins it; only removals are
        // kept.
        if (operation == opRemove)
            removed.push_back(component);
    }
};

TEST(FreeNotificationTest, BothSidesHearOfTheOthersEnd) {
    auto* listener = new Listener(nullptr);
    auto* menu = new TComponent(nullptr);
    auto* other = new TComponent(nullptr);
    menu->FreeNotification(listener);
    other->FreeNotification(listener);
    other->RemoveFreeNotification(listener);
    menu->Free();
    other->Free();
    ASSERT_EQ(listener->removed.size(), 1u);
    // Only addresses are compared, as menu is already freed. The single entry also shows that
    // other, whose request was withdrawn, sent nothing.
    EXPECT_EQ(listener->removed[0], menu);

    // The owner hears of an owned component that goes away.
    auto* owned = new TComponent(listener);
    owned->Free();
    EXPECT_EQ(listener->removed.back(), owned);

    // A listener that goes first leaves nothing behind in the component it watched.
    auto* survivor = new TComponent(nullptr);
    survivor->FreeNotification(listener);
    listener->Free();
    // Had the link to the freed listener remained, this would notify an object that no longer
    // exists.
    survivor->Free();
}

} // namespace
