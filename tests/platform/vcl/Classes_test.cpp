// The VCL's base classes and the published-property table.
#include "platform/vcl/Classes.h"

#include "tests/support/Growth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The log lives outside the Tracked objects because the last entries are written while those
// objects are being destroyed. It is shared by the whole process, so a test clears it before it
// starts.
std::vector<std::string> events;

class Tracked : public TComponent {
public:
    using TComponent::TComponent;
    // The name can still be read here: this body runs before the TComponent part of the object is
    // torn down.
    ~Tracked() override { events.push_back("destroy " + Name().toUtf8()); }
    void AfterConstruction() override { events.push_back("after " + Name().toUtf8()); }
    void BeforeDestruction() override { events.push_back("before " + Name().toUtf8()); }
};

TEST(ComponentTest, OwnerFreesOwnedComponentsAndTheVclOrderHolds) {
    events.clear();
    {
        // NewObject runs AfterConstruction before the caller can set a name, so the first event is
        // "after " with nothing behind it. The two children are made with plain new and log no
        // such event.
        auto owner = NewObject<Tracked>();
        owner->SetName(u"owner");
        auto* a = new Tracked(owner.get());
        a->SetName(u"a");
        auto* b = new Tracked(owner.get());
        b->SetName(u"b");
        EXPECT_EQ(owner->ComponentCount(), 2);
        // The lookup ignores case: "B" finds the component named "b".
        EXPECT_EQ(owner->FindComponent(u"B"), b);
        EXPECT_EQ(b->ComponentIndex(), 1);
        // Free runs BeforeDestruction and then the destructor, and takes the component off its
        // owner's list. The count drops from 2 to 1, so the owner does not free it again at the
        // end of the block.
        a->Free();
        EXPECT_EQ(owner->ComponentCount(), 1);
        EXPECT_EQ(b->Owner(), owner.get());
    }
    // As in the VCL, the owner's own destructor body runs before its base frees the owned components.
    EXPECT_EQ(events, (std::vector<std::string>{"after ", "before a", "destroy a", "before owner",
                                                "destroy owner", "before b", "destroy b"}));
}

class Item : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    // The cast is to a reference, so a source of another class raises std::bad_cast instead of
    // giving a null pointer. The source must not be null.
    void Assign(const TPersistent* source) override { value = dynamic_cast<const Item&>(*source).value; }
    int32_t value = 0;
};

TEST(CollectionTest, ItemsAddDeleteAndAssign) {
    // The collection creates its items itself from the class given here, which is why the base
    // pointers from Add and Insert may be cast to Item.
    TCollection items(TCollection::ItemClass<Item>());
    auto* first = static_cast<Item*>(items.Add());
    first->value = 1;
    static_cast<Item*>(items.Add())->value = 2;
    // Inserting at 0 pushes the others up: the values now read 0, 1, 2, and the item added first
    // has moved from index 0 to 1.
    static_cast<Item*>(items.Insert(0))->value = 0;
    EXPECT_EQ(items.Count(), 3);
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(first->Collection(), &items);
    TCollection copy(TCollection::ItemClass<Item>());
    copy.Assign(&items);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(static_cast<Item*>(copy.Items(2))->value, 2);
    // This frees the item that first points to, leaving the values 0 and 2.
    items.Delete(1);
    EXPECT_EQ(items.Count(), 2);
    // An item deleted directly also leaves its collection, so the value 2 moves down to index 0.
    delete items.Items(0);
    EXPECT_EQ(static_cast<Item*>(items.Items(0))->value, 2);
    TStringList lines;
    EXPECT_THROW(copy.Assign(&lines), EConvertError);
}

// Emptying a collection, as its destruction does, is linear in its items (a settings file may hold
// hundreds of thousands of dialog placements).
TEST(CollectionTest, ManyItemsAreLetGoInLinearTime) {
    // Filling the collection is kept in a callable of its own, apart from the release that the
    // test is about.
    std::function<std::unique_ptr<TCollection>(int)> prepare = [](int size) {
        auto items = std::make_unique<TCollection>(TCollection::ItemClass<Item>());
        for (int i = 0; i < size; ++i)
            items->Add();
        return items;
    };
    std::function<void(std::unique_ptr<TCollection>&)> letGo = [](std::unique_ptr<TCollection>& items) {
        items.reset();
    };
    EXPECT_LT(testing_support::growthOverSixteenfold(prepare, letGo, 4000),
              testing_support::LinearGrowthBound);
}

TEST(StringListTest, LinesAndText) {
    TStringList lines;
    // CR LF, a lone LF and a lone CR each end a line here. Text() joins with CR LF throughout and
    // puts one after the last line too.
    lines.SetText(u"one\r\ntwo\nthree\rfour");
    EXPECT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[3], u"four");
    EXPECT_EQ(lines.IndexOf(u"TWO"), 1);
    lines.Delete(0);
    lines.Insert(0, u"zero");
    EXPECT_EQ(lines.Text(), u"zero\r\ntwo\r\nthree\r\nfour\r\n");
    TStringList copy;
    copy.Assign(&lines);
    EXPECT_EQ(copy.Count(), 4);
}

class Published_sample : public TPersistent {
public:
    int32_t count = 7;
    int32_t always = 0;
    TWindowState state = wsNormal;
    UnicodeString text;
    // The table is a local static, built on the first call and shared by every instance. The
    // default given for Count must match the field's initial value of 7, or a fresh object would
    // not read as unchanged.
    static const TClassInfo& StaticClassInfo() {
        using P = Published<Published_sample>;
        static const TClassInfo info(
            "Published_sample", &TPersistent::StaticClassInfo(),
            {P::Integer("Count", &Published_sample::count, 7),
             P::Integer("Always", &Published_sample::always),
             P::Enum("State", &Published_sample::state, &TypeInfoTWindowState, wsNormal),
             P::String("Text", &Published_sample::text)});
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

TEST(TypinfoTest, PropertiesByNameAndDefaults) {
    Published_sample s;
    EXPECT_EQ(s.ClassName(), "Published_sample");
    EXPECT_TRUE(s.InheritsFrom(TPersistent::StaticClassInfo()));
    EXPECT_FALSE(s.InheritsFrom(TComponent::StaticClassInfo()));
    ASSERT_EQ(GetPropList(s).size(), 4u);
    // Property names are matched without regard to case: "count" finds "Count".
    PPropInfo count = GetPropInfo(s, "count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(IsDefaultPropValue(s, count));
    SetOrdProp(s, count, 9);
    EXPECT_EQ(s.count, 9);
    EXPECT_FALSE(IsDefaultPropValue(s, count));
    EXPECT_FALSE(IsDefaultPropValue(s, GetPropInfo(s, "Always"))); // no default: always stored
    PPropInfo state = GetPropInfo(s, "State");
    // Enum names ignore case as well and give their ordinal. An unknown name gives -1, and an
    // ordinal outside the type gives an empty name.
    EXPECT_EQ(GetEnumValue(state->PropType, "WSMAXIMIZED"), 2);
    EXPECT_EQ(GetEnumValue(state->PropType, "wsHidden"), -1);
    EXPECT_EQ(GetEnumName(state->PropType, 1), "wsMinimized");
    EXPECT_EQ(GetEnumName(state->PropType, 9), "");
    PPropInfo text = GetPropInfo(s, "Text");
    // A string property published without a default still counts as default while it is untouched,
    // unlike the integer Always.
    EXPECT_TRUE(IsDefaultPropValue(s, text));
    SetStrProp(s, text, u"x");
    EXPECT_EQ(GetStrProp(s, text), u"x");
    EXPECT_EQ(GetPropInfo(s, "Missing"), nullptr);
}

} // namespace
