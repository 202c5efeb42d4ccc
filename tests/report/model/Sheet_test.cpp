// The report sheet: value texts, the order of group keys and the row count.
#include "report/model/Sheet.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

using xls::Value;

Value number(double x) {
    return Value{Value::Number, {}, x};
}
Value text(const char16_t* t) {
    return Value{Value::Text, t, 0};
}
Value boolean(double x) {
    return Value{Value::Boolean, {}, x};
}

TEST(SheetTest, ValueTexts) {
    EXPECT_EQ(number(2.0000004).displayText(), u"2");
    EXPECT_EQ(number(0.1234567).displayText(), u"0.123457");
    EXPECT_EQ(number(-1.5).displayText(), u"-1.5");
    EXPECT_EQ(number(1e20).displayText(), u"1E20");
    // The largest numbers show as they are; infinite ones and no number show empty, as the workbook
    // holds them.
    EXPECT_EQ(number(1e308).displayText(), u"1E308");
    EXPECT_EQ(number(HUGE_VAL).displayText(), u"");
    EXPECT_EQ(number(-HUGE_VAL).displayText(), u"");
    EXPECT_EQ(number(std::nan("")).displayText(), u"");
    EXPECT_EQ(number(0.4999995).displayText(), u"0.5");
    EXPECT_EQ(boolean(-1).displayText(), u"yes");
    EXPECT_EQ(boolean(0).displayText(), u"no");
    EXPECT_EQ(text(u"Wall").displayText(), u"Wall");
    EXPECT_EQ(Value{}.displayText(), u"");
}

TEST(SheetTest, ValueOrderIsStrictWeakAndGroupingDoesNotDependOnCollectionOrder) {
    std::vector<Value> values = {
        Value{},     text(u"a"), text(u"A"), text(u"b"),   text(u"10"),       text(u"9"), text(u""),
        number(0),   number(9),  number(10), number(1e-7), number(2.0000004), number(2),  boolean(1),
        boolean(-1), boolean(0), number(-3), text(u"yes"), text(u"1"),        number(1),
    };
    for (const Value& a : values) {
        EXPECT_FALSE(a < a);
        for (const Value& b : values)
            for (const Value& c : values) {
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c);
                }
                if (a.sameKey(b) && b.sameKey(c)) {
                    EXPECT_TRUE(a.sameKey(c));
                }
            }
    }
    EXPECT_TRUE(Value{}.sameKey(Value{}));
    EXPECT_TRUE(Value{} < text(u"a"));
    EXPECT_TRUE(Value{} < number(0));
    EXPECT_TRUE(number(2.0000004).sameKey(number(2)));
    EXPECT_TRUE(number(1e-7).sameKey(number(0)));
    EXPECT_TRUE(number(9) < number(10));
    EXPECT_FALSE(text(u"a").sameKey(text(u"A")));
    EXPECT_TRUE(text(u"a") < text(u"b"));
    EXPECT_TRUE(text(u"A") < text(u"b")); // collation, not code units
    EXPECT_TRUE(boolean(-1).sameKey(boolean(1)));

    // Groups keyed by value come out the same whatever the order of collection.
    auto groups = [](std::vector<Value> order) {
        std::map<Value, int> keyed;
        for (const Value& v : order)
            ++keyed[v];
        std::vector<std::pair<std::u16string, int>> out;
        for (auto& [key, count] : keyed)
            out.emplace_back(key.displayText() + u"/" + char16_t(u'0' + key.kind), count);
        return out;
    };
    auto expected = groups(values);
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(values.begin(), values.end(), random);
        EXPECT_EQ(groups(values), expected);
    }
}

TEST(SheetTest, RowCountCountsEveryRowBelowTheRootOnce) {
    xls::Sheet sheet;
    EXPECT_TRUE(sheet.root.is_expanded());
    EXPECT_EQ(sheet.rowCount(), 0);
    for (int g = 0; g < 2; ++g) {
        auto* group = static_cast<xls::Row*>(sheet.root.append_child(new xls::Row(3)));
        for (int o = 0; o < 3; ++o)
            group->append_child(new xls::Row(3))->set_children_hidden(o == 1);
    }
    EXPECT_EQ(sheet.rowCount(), 8);
    sheet.root.append_child(new xls::Row(3));
    EXPECT_EQ(sheet.rowCount(), 8); // cached
    EXPECT_EQ(sheet.root.firstChildRow()->cells.size(), 3u);
    EXPECT_EQ(sheet.root.firstChildRow()->cells[0].borders[3].colour, xls::NoColor);
    sheet.columns.push_back({u"Name", {}});
    sheet.reset();
    EXPECT_EQ(sheet.root.first_child, nullptr);
    EXPECT_TRUE(sheet.columns.empty());
    EXPECT_EQ(sheet.rowCount(), 0);
}

// Rows of the sheet's storage stay in place after a reset until the next run's rows take their memory;
// the sanitizers' leak check shows any row or text that is never destroyed.
TEST(SheetTest, RowsOfEarlierRunsAreDestroyedOnceWithTheirTexts) {
    xls::CellText shared(u"Brick; Plaster");
    xls::Value kept;
    {
        xls::Sheet sheet;
        for (int run = 0; run < 3; ++run) {
            sheet.reset();
            // Each run smaller than the one before, so that rows of earlier runs outlive it.
            int rows = 3000 / (run + 1);
            for (int i = 0; i < rows; ++i) {
                xls::Row* row = sheet.newRow(4);
                row->cells[0].value = text(u"a text of its own, longer than any short one");
                row->cells[1].value.kind = Value::Text;
                row->cells[1].value.text = shared;
                sheet.placeText(row->label.value.text, u"1.2.3");
                row->label.value.kind = Value::Text;
                sheet.root.append_child(row);
            }
            // A row of the heap below a row of the storage, and a storage row deleted on its own.
            sheet.root.firstChildRow()->append_child(new xls::Row(2));
            delete sheet.root.last_child;
            EXPECT_EQ(sheet.rowCount(), rows);
            kept = sheet.root.firstChildRow()->label.value;
        }
    }
    // A text placed in the storage is copied out as a text of its own.
    EXPECT_EQ(kept.text, u"1.2.3");
    xls::Value moved = std::move(kept);
    EXPECT_EQ(moved.text, u"1.2.3");
}

// The storages of a sheet take as many rows as their threads build, which changes from run to run: the
// blocks that one lets go serve another, and only once the rows of earlier runs in them are destroyed.
TEST(SheetTest, BlocksLetGoByOneStorageServeAnotherWithTheirRowsDestroyed) {
    xls::CellText shared(u"Brick; Plaster");
    {
        xls::Sheet sheet;
        sheet.useStorages(2);
        for (int run = 0; run < 4; ++run) {
            sheet.reset();
            // Several blocks' worth of rows in one storage, a few in the other, then the other way round.
            for (size_t storage = 0; storage < 2; ++storage) {
                int rows = (run + storage) % 2 ? 12000 : 10;
                for (int i = 0; i < rows; ++i) {
                    xls::Row* row = sheet.newRow(4, storage);
                    row->cells[0].value = text(u"a text of its own, longer than any short one");
                    row->cells[1].value.kind = Value::Text;
                    row->cells[1].value.text = shared;
                    sheet.root.append_child(row);
                }
            }
            EXPECT_EQ(sheet.rowCount(), 12010);
            for (const Smp_Node* node = sheet.root.first_child; node; node = node->next)
                EXPECT_EQ(static_cast<const xls::Row*>(node)->cells[1].value.text, shared);
        }
    }
    // Every copy of the shared text was let go once: the text is whole and its own again.
    xls::CellText copy = shared;
    EXPECT_EQ(copy, u"Brick; Plaster");
}

} // namespace
