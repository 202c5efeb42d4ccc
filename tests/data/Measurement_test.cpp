// The measure command over the host's measurement: sums per object, the unit check, the second pass of
// a length, the progress bar of large measurements and what the user is told.
#include "data/Measurement.h"
#include "platform/pelorin/Measurement.h"
#include "tests/data/Plugin_host_fixture.h"

using testing_support::HostFixture;

namespace {

class MeasurementTest : public HostFixture {
protected:
    // Links a row of the unit (0 piece .. 3 m3) to the object; pieces start at 1, others at 0.
    void link(uint64_t object, UnitOfMeasure unit) {
        DataRow row;
        row.ElementIFC = SharedText(u"IfcWall");
        row.unitOfRef = unit;
        row.environmentalImpactCO2 = 0.5;
        row.budget = 40.0;
        map.assign(object, row, sheet);
    }
    // Pelorin's measurement of the kind: entries of (object, value, second object).
    void measured(uint32_t kind, std::vector<pelorin::MeasureEntry> entries) {
        pelorin::setMeasurement(pelorin::host(), kind, std::move(entries));
    }
    Measurement run(std::function<void()> manual = nullptr) {
        pelorin::host().takeCalls();
        Measurement m(*plugin, map, std::move(manual));
        m.run();
        return m;
    }
    double quantity(uint64_t object) { return map.find(object)->quantity; }
    static pelorin::ObjectSpec named(const std::u16string& name) {
        pelorin::ObjectSpec spec;
        spec.name = name;
        return spec;
    }
    // The calls the run made to the named host functions, with their arguments, in order.
    std::vector<std::string> calls(std::initializer_list<std::string> names) {
        std::vector<std::string> out;
        for (const pelorin::HostCall& c : pelorin::host().calls)
            if (std::find(names.begin(), names.end(), c.name) != names.end())
                out.push_back(c.name + "(" + c.arguments + ")");
        return out;
    }
    // A published property of the object in the set "Metrolis".
    double property(uint64_t object, std::u16string_view name) {
        for (const pelorin::PropertySet& set : pelorin::host().model.find(object)->propertySets)
            if (std::u16string_view(set.name) == u"Metrolis")
                for (const pelorin::Property& p : set.properties)
                    if (std::u16string_view(p.name) == name)
                        return p.number;
        return -1.0;
    }
    std::vector<std::pair<std::u16string, std::u16string>> messages() {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        for (const pelorin::MessageShown& m : pelorin::host().messages)
            out.emplace_back(m.caption, m.text);
        return out;
    }
    std::string id() const { return std::to_string(plugin->pluginId); }

    DataSheet sheet;
    MetrolisMap map;
};

TEST_F(MeasurementTest, EntriesAreSummedPerObjectStoredPublishedAndSelected) {
    uint64_t a = pelorin::host().model.add({}), b = pelorin::host().model.add({});
    uint64_t unlinked = pelorin::host().model.add({});
    link(a, 2);
    link(b, 2);
    measured(11, {{4.0, a, 0, {}}, {2.5, b, 0, {}}, {6.0, a, 0, {}}, {3.0, unlinked, 0, {}}});
    uint64_t before = map.revision();
    Measurement m = run();
    EXPECT_NE(map.revision(), before) << "the linked data changed: unsaved";
    EXPECT_EQ(m.stateCount, 4u);
    EXPECT_EQ(m.measureKind, 11);
    EXPECT_EQ(quantity(a), 10.0);
    EXPECT_EQ(map.find(a)->unit, 11);
    EXPECT_EQ(quantity(b), 2.5);
    EXPECT_EQ(map.find(unlinked), nullptr); // skipped without a message
    EXPECT_EQ(property(a, u"Quantity"), 10.0);
    EXPECT_DOUBLE_EQ(property(a, u"CO2 Total"), 5.0);
    EXPECT_DOUBLE_EQ(property(a, u"Budget Total"), 400.0);
    EXPECT_DOUBLE_EQ(property(b, u"Budget Total"), 100.0);
    // In ascending id, each stored object selected after a clear; then one redraw, and the project is
    // marked as changed, so that Pelorin asks to save it.
    std::string A = std::to_string(a), B = std::to_string(b);
    EXPECT_EQ(
        calls({"select", "invalidate", "need_save_plx", "show_progress_bar", "message_box"}),
        (std::vector<std::string>{"select(" + id() + ", 1, false)", "select(" + id() + ", " + A + ", true)",
                                  "select(" + id() + ", 1, false)", "select(" + id() + ", " + B + ", true)",
                                  "invalidate(" + id() + ")", "need_save_plx(" + id() + ", true)"}));
    EXPECT_TRUE(pelorin::host().projectNeedsSave);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MeasurementTest, NoMeasurementIsAnErrorUnderThePluginsNameAndChangesNothing) {
    uint64_t a = pelorin::host().model.add({});
    link(a, 2);
    // With objects selected, they were measured but have no quantity of the kind: the message says so,
    // naming the kind.
    struct Case {
        bool selected;
        uint32_t kind;
        std::u16string message;
    } cases[] = {{false, 11, text("txt.NoMeasurement")},
                 {true, 11,
                  u"The measurement holds no area of the selected objects: they have no quantity of "
                  u"that kind, or they were not measured. Measure objects that have one in Pelorin, "
                  u"then click Measure."},
                 {true, 0,
                  u"The measurement holds no volume of the selected objects: they have no quantity of "
                  u"that kind, or they were not measured. Measure objects that have one in Pelorin, "
                  u"then click Measure."}};
    for (const Case& c : cases) {
        if (c.selected)
            pelorin::host().selectIds({a});
        pelorin::host().messages.clear();
        measured(c.kind, {});
        uint64_t before = map.revision();
        run();
        EXPECT_EQ(map.revision(), before);
        EXPECT_EQ(messages(),
                  (std::vector<std::pair<std::u16string, std::u16string>>{{u"metrolis", c.message}}));
        EXPECT_EQ(pelorin::host().messages[0].flags, 16u);
        EXPECT_TRUE(
            calls({"select", "invalidate", "need_save_plx", "add_or_change_object_property"}).empty());
        EXPECT_EQ(quantity(a), 0.0);
    }
    EXPECT_FALSE(text("txt.NoMeasurement").empty());
}

TEST_F(MeasurementTest, AUnitMismatchKeepsTheObjectAndIsToldOnceUnderMetrolis) {
    uint64_t wall = pelorin::host().model.add(named(u"Wall South")), wall2 = pelorin::host().model.add({});
    uint64_t slab = pelorin::host().model.add(named(u"Slab"));
    link(wall, 2);
    link(wall2, 2);
    link(slab, 3);
    map.find(wall)->quantity = 21.0;
    map.find(wall)->unit = 1;
    measured(0, {{6.3, wall, 0, {}}, {4.6, wall2, 0, {}}, {1.5, slab, 0, {}}});
    run();
    EXPECT_EQ(quantity(wall), 21.0);
    EXPECT_EQ(map.find(wall)->unit, 1);
    EXPECT_EQ(quantity(wall2), 0.0);
    EXPECT_EQ(quantity(slab), 1.5);
    // How many and which: by name, or by id for an object without one.
    EXPECT_EQ(
        messages(),
        (std::vector<std::pair<std::u16string, std::u16string>>{
            {u"Metrolis", u"2 objects were not changed: the unit of reference of their data row does not "
                          u"fit the kind of the measurement.\nWall South, #" +
                              UIntToStr(wall2)}}));
    EXPECT_EQ(pelorin::host().messages[0].flags, 16u);
    EXPECT_TRUE(pelorin::host().projectNeedsSave); // the slab was stored

    // Nothing fits: nothing stored, and the project is not marked as changed.
    pelorin::host().projectNeedsSave = false;
    pelorin::host().messages.clear();
    measured(0, {{6.3, wall, 0, {}}});
    run();
    EXPECT_EQ(messages(), (std::vector<std::pair<std::u16string, std::u16string>>{
                              {u"Metrolis", text("txt_oneObjectNotEqual") + u"\nWall South"}}));
    EXPECT_TRUE(calls({"need_save_plx", "select"}).empty());
    EXPECT_FALSE(pelorin::host().projectNeedsSave);

    // A long list names the first five and counts the rest; an object of both passes counts once.
    std::vector<pelorin::MeasureEntry> entries;
    for (int i = 0; i < 7; ++i) {
        uint64_t object = pelorin::host().model.add(named(u"Beam " + IntToStr(i)));
        link(object, 3);
        entries.push_back({1.0, object, i == 6 ? entries[0].objectId : 0, {}});
    }
    pelorin::host().messages.clear();
    measured(2, entries);
    run();
    EXPECT_EQ(messages(),
              (std::vector<std::pair<std::u16string, std::u16string>>{
                  {u"Metrolis", u"7 objects were not changed: the unit of reference of their data "
                                u"row does not fit the kind of the measurement.\nBeam 0, Beam 1, "
                                u"Beam 2, Beam 3, Beam 4 and 2 more"}}));
}

TEST_F(MeasurementTest, PiecesFitOnlyACountAndEachUnitItsOwnKinds) {
    struct Case {
        UnitOfMeasure unit;
        uint32_t kind;
        bool fits;
    };
    const Case cases[] = {{0, 7, true},  {0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 6, false},
                          {1, 7, false}, {1, 2, true},  {1, 20, true}, {2, 16, true}, {2, 0, false},
                          {3, 0, true},  {3, 7, false}, {3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + " kind " + std::to_string(c.kind));
        uint64_t object = pelorin::host().model.add({});
        link(object, c.unit);
        pelorin::host().messages.clear();
        measured(c.kind, {{3.0, object, 0, {}}});
        run();
        EXPECT_EQ(quantity(object), c.fits ? 3.0 : (c.unit == 0 ? 1.0 : 0.0));
        EXPECT_EQ(messages().size(), c.fits ? 0u : 1u);
    }
}

TEST_F(MeasurementTest, ALengthsSecondObjectsTakeTheLastEntrysValueOverTheFirstPass) {
    uint64_t beam = pelorin::host().model.add({}), column = pelorin::host().model.add({});
    uint64_t slab = pelorin::host().model.add({});
    link(beam, 1);
    link(column, 1);
    link(slab, 3);
    // The column is measured itself (2.0) and named as second object by two entries of the beam.
    measured(2,
             {{3.0, beam, column, {}}, {2.0, column, 0, {}}, {1.5, beam, column, {}}, {0.5, beam, slab, {}}});
    run();
    EXPECT_EQ(quantity(beam), 5.0);
    EXPECT_EQ(quantity(column), 1.5);
    EXPECT_EQ(property(column, u"Quantity"), 1.5);
    EXPECT_EQ(quantity(slab), 0.0);
    EXPECT_EQ(messages().size(), 1u); // the slab's unit does not fit a length
    // Second objects count only for lengths.
    measured(11, {{4.0, slab, beam, {}}});
    run();
    EXPECT_EQ(quantity(beam), 5.0);
}

TEST_F(MeasurementTest, ASingleUnlinkedObjectIsOfferedTheManualAttributionFirst) {
    uint64_t wall = pelorin::host().model.add({}), other = pelorin::host().model.add({});
    int offered = 0;
    auto attribute = [&] {
        ++offered;
        link(wall, 2);
    };
    measured(1, {{21.0, wall, 0, {}}});
    run(attribute);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(quantity(wall), 21.0); // in the same run
    // Cancelled: skipped without a message; with two entries nothing is offered.
    measured(1, {{5.0, other, 0, {}}});
    run([&] { ++offered; });
    measured(1, {{5.0, other, 0, {}}, {1.0, other, 0, {}}});
    run([&] { ++offered; });
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(map.find(other), nullptr);
    EXPECT_TRUE(messages().empty());
}

// Objects that exist only in the linked data: the host takes their properties without a model object.
class LargeMeasurementTest : public MeasurementTest {
protected:
    void measureMany(uint32_t count) {
        std::vector<pelorin::MeasureEntry> entries;
        for (uint64_t object = 1000; object < 1000 + count; ++object) {
            link(object, 3);
            entries.push_back({1.0, object, 0, {}});
        }
        measured(0, std::move(entries));
        pelorin::host().recording = false;
    }
    size_t storedCount() {
        size_t n = 0;
        for (const auto& [object, record] : map.mapMetrolis)
            n += record.quantity == 1.0;
        return n;
    }
};

TEST_F(LargeMeasurementTest, TheProgressBarShowsAboveTenThousandEntriesOncePerPercent) {
    for (uint32_t count : {10000u, 10001u}) {
        SCOPED_TRACE(count);
        pelorin::host().progressLog.clear();
        measureMany(count);
        Measurement m = run();
        EXPECT_EQ(storedCount(), count);
        bool shown = count > Measurement::ProgressThreshold;
        std::vector<std::u16string> bar;
        if (shown)
            bar = {u"open " + text("txt_measurement"), u"close"};
        EXPECT_EQ(pelorin::host().progressLog, bar);
        EXPECT_EQ(pelorin::host().progress.updates, shown ? 99 : 0);
        map.mapMetrolis.clear();
    }
}

TEST_F(LargeMeasurementTest, CancellingTheProgressKeepsWhatWasStoredAndSelected) {
    measureMany(10001);
    pelorin::host().progressCancelAt = 1;
    run();
    // The first update comes at 1 %, before the 102nd object, which is not stored.
    EXPECT_EQ(storedCount(), 101u);
    EXPECT_EQ(quantity(1100), 1.0);
    EXPECT_EQ(quantity(1101), 0.0);
    EXPECT_EQ(pelorin::host().progressLog.back(), u"close");
    EXPECT_TRUE(pelorin::host().projectNeedsSave);
}

} // namespace
