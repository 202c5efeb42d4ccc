// The classification iterator: the object's part of the classification tree in pre-order, kept across
// objects, without references whose parents lead nowhere or run in a circle.
#include "objects/info/Classification_iterator.h"
#include "tests/support/Model_fixture.h"

namespace {

using testing_support::ModelFixture;

class ClassificationIteratorTest : public ModelFixture {
protected:
    // "C:caption" for a classification node, "R:text@caption" for a reference.
    std::vector<std::u16string> walk(classification::Iterator& it, uint64_t id) {
        std::vector<std::u16string> out;
        for (it.first(id); !it.atEnd(); it.next()) {
            UnicodeString owner(u"?");
            if (it.classification())
                owner = classification::classificationCaption(*it.classification());
            if (it.reference())
                out.push_back(UnicodeString(u"R:") + classification::referenceText(*it.reference()) + u"@" +
                              owner);
            else
                out.push_back(UnicodeString(u"C:") + owner);
        }
        return out;
    }
    using Walk = std::vector<std::u16string>;
};

TEST_F(ClassificationIteratorTest, WalksTheObjectsPartInPreOrder) {
    uint64_t a = add(u"IfcWall"), b = add(u"IfcWall"), none = add(u"IfcWall");
    uint32_t c1 = model().addClassification(u"Uniclass", u"2015");
    uint32_t c2 = model().addClassification(u"BCCA", u"");
    uint32_t r1 = model().addReference(c1, u"Ss_25", u"Walls");
    uint32_t r2 = model().addReference(c1, u"Ss_30", u"Roofs");
    uint32_t r4 = model().addReference(c2, u"B", u"Structure");
    uint32_t r3 = model().addReference(r4, u"B.1", u"Frame");
    model().classify(a, r1);
    model().classify(a, r2);
    model().classify(a, r3);
    model().classify(b, r3);
    readModel();

    classification::Iterator it(pluginId);
    EXPECT_EQ(walk(it, a),
              (Walk{u"C:Uniclass - 2015", u"R:Ss_25 Walls@Uniclass - 2015", u"R:Ss_30 Roofs@Uniclass - 2015",
                    u"C:BCCA", u"R:B Structure@BCCA", u"R:B.1 Frame@BCCA"}));
    // The second object meets only its own branch; known references cost no further questions.
    pelorin::host().takeCalls();
    EXPECT_EQ(walk(it, b), (Walk{u"C:BCCA", u"R:B Structure@BCCA", u"R:B.1 Frame@BCCA"}));
    EXPECT_EQ(callsOf("get_classification_reference_data") + callsOf("get_classification_data"), 0u);
    it.first(none);
    EXPECT_TRUE(it.atEnd());
}

TEST_F(ClassificationIteratorTest, LeavesOutChainsThatReachNoClassification) {
    uint64_t a = add(u"IfcWall"), b = add(u"IfcWall");
    uint32_t c = model().addClassification(u"Uniclass", u"");
    uint32_t good = model().addReference(c, u"G", u"Good");
    uint32_t dangling = model().addReference(999, u"D", u"Dangling");
    // Two references that name each other as parents, and one that is its own parent.
    model().addReference(501, u"X", u"Loop", 500);
    model().addReference(500, u"Y", u"Loop", 501);
    model().addReference(502, u"S", u"Self", 502);
    for (uint32_t r : {dangling, 500u, 502u, good})
        model().classify(a, r);
    model().classify(b, dangling);
    model().classify(b, 501);
    readModel();

    classification::Iterator it(pluginId);
    EXPECT_EQ(walk(it, a), (Walk{u"C:Uniclass", u"R:G Good@Uniclass"}));
    EXPECT_TRUE(walk(it, b).empty()); // no stale node of the dropped chains
    EXPECT_EQ(it.byHandle.size(), 2u);
}

TEST_F(ClassificationIteratorTest, SharedIteratorIsDroppedAtModelLoad) {
    classification::Iterator& first = classification::sharedIterator();
    EXPECT_EQ(&first, &classification::sharedIterator());
    EXPECT_EQ(first.pluginId, pluginId);
    uint64_t a = add(u"IfcWall");
    model().classify(a, model().addReference(model().addClassification(u"New", u""), u"1", u"One"));
    readModel();
    EXPECT_EQ(walk(classification::sharedIterator(), a), (Walk{u"C:New", u"R:1 One@New"}));
}

} // namespace
