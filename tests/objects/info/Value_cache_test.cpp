// The distinct-value cache: answers over the model are kept per source, answers over a scope are
// rebuilt every time, and the collectors read every kind of source.
#include "objects/info/Value_cache.h"
#include "report/model/Exporter.h"
#include "tests/support/Model_fixture.h"

namespace {

using testing_support::ModelFixture;

std::vector<std::u16string> texts(const objects::Values* answer) {
    std::vector<std::u16string> out;
    for (const objects::Value& v : answer->values)
        out.emplace_back(v.text());
    return out;
}
using Texts = std::vector<std::u16string>;

class ValueCacheTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        wall = add(u"IfcWall");
        slab = add(u"IfcSlab");
        beam = add(u"IfcBeam");
        auto& w = model().addPropertySet(wall, u"Pset_A");
        model().addReal(w, u"Width", 0.3);
        model().addReal(w, u"width", 9); // another letter case is another property
        auto& w2 = model().addPropertySet(wall, u"Pset_B");
        model().addReal(w2, u"Width", 0.1);
        auto& s = model().addPropertySet(slab, u"Pset_A");
        model().addReal(s, u"Width", 0.30000001);
        model().addMaterial(wall, u"Brick", 0.2);
        model().addMaterial(wall, u"Air", 0.05);
        model().addMaterial(slab, u"Concrete", 0.25);
        model().addMaterial(beam, u"Brick", 0.3);
        uint32_t uniclass = model().addClassification(u"Uniclass", u"2015");
        model().addReference(uniclass, u"Ss_25", u"Walls");
        model().addReference(uniclass, u"", u"");
        model().find(slab)->selected = true;
        readModel();
    }

    objects::Values* get(int32_t type, const char16_t* name = u"", int32_t index = 0) {
        exporter::Column column(name, {}, type);
        column.Index = index;
        if (type == exporter::Column::ClassificationColumn)
            column.Edition = u"2015";
        return cache.get(column, selector);
    }

    cache::Values cache;
    predicate::Selector selector;
    uint64_t wall = 0, slab = 0, beam = 0;
};

TEST_F(ValueCacheTest, AnswersOverTheModelAreKeptUntilCleared) {
    objects::Values* width = get(exporter::Column::PropertyColumn, u"Width");
    EXPECT_EQ(width->text, u"Width");
    EXPECT_EQ(texts(width), (Texts{u"0.1", u"0.3"}));
    pelorin::host().takeCalls();
    EXPECT_EQ(get(exporter::Column::PropertyColumn, u"Width"), width);
    EXPECT_EQ(get(exporter::Column::VolumeColumn, u"Width"), width);
    EXPECT_TRUE(pelorin::host().calls.empty());

    EXPECT_EQ(texts(get(exporter::Column::MaterialsColumn)), (Texts{u"Air", u"Brick", u"Concrete"}));
    EXPECT_EQ(texts(get(exporter::Column::LayerColumn, u"", 0)), (Texts{u"Brick", u"Concrete"}));
    EXPECT_EQ(texts(get(exporter::Column::LayerColumn, u"", 1)), (Texts{u"Air"}));
    EXPECT_EQ(texts(get(exporter::Column::LayerThicknessColumn, u"", 0)), (Texts{u"0.2", u"0.25", u"0.3"}));
    EXPECT_EQ(texts(get(exporter::Column::LayerThicknessColumn, u"", 2)), Texts{});
    EXPECT_EQ(cache.layerMaterials.size(), 2u);

    objects::Values* classes = get(exporter::Column::ClassificationColumn, u"Uniclass");
    EXPECT_EQ(cache.classificationValues.count(u"Uniclass - 2015"), 1u);
    EXPECT_EQ(texts(classes), (Texts{u" ", u"Ss_25 Walls"}));
    EXPECT_EQ(classes->text, u"Uniclass"); // the gradient editor colours by the classification's name

    cache.clear();
    EXPECT_EQ(cache.materialNames, nullptr);
    pelorin::host().takeCalls();
    get(exporter::Column::PropertyColumn, u"Width");
    EXPECT_EQ(callsOf("get_object_properties"), 3u);
}

TEST_F(ValueCacheTest, ScopedAnswersShareOneEntryAndAreRebuilt) {
    selector.Mode = predicate::Selected;
    objects::Values* scoped = get(exporter::Column::PropertyColumn, u"Width");
    EXPECT_EQ(texts(scoped), (Texts{u"0.3"}));
    objects::Values* materials = get(exporter::Column::MaterialsColumn);
    EXPECT_EQ(materials, scoped);
    EXPECT_EQ(texts(materials), (Texts{u"Concrete"}));
    // A named material is read over the whole model, whatever the scope.
    EXPECT_EQ(texts(get(exporter::Column::NamedMaterialColumn, u"Brick")), (Texts{u"0.2", u"0.3"}));
    EXPECT_EQ(get(exporter::Column::NamedMaterialColumn, u"Brick")->text, u"Brick");

    objects::Values* layer0 = get(exporter::Column::LayerColumn, u"", 0);
    objects::Values* layer1 = get(exporter::Column::LayerColumn, u"", 1);
    EXPECT_EQ(layer0, layer1);
    EXPECT_TRUE(layer1->values.empty());
    EXPECT_EQ(cache.layerMaterials.count(-1), 1u);

    // A rule's objects: the walls and beams that the selector's rule accepts.
    selector.Mode = 4;
    auto rule = std::make_unique<predicate::Entity>();
    rule->setValue(u"IfcSlab");
    selector.exclude.children.push_back(std::move(rule));
    EXPECT_EQ(texts(get(exporter::Column::LayerColumn, u"", 0)), (Texts{u"Brick"}));
    EXPECT_EQ(texts(get(exporter::Column::PropertyColumn, u"Width")), (Texts{u"0.1", u"0.3"}));
}

// A column of one set offers that set's values only, over the model and over a scope; any set serves a
// column without one.
TEST_F(ValueCacheTest, AColumnOfOneSetTakesTheValuesOfThatSet) {
    exporter::Column ofB(u"Width", u"Pset_B");
    EXPECT_EQ(texts(cache.get(ofB, selector)), (Texts{u"0.1"}));
    EXPECT_EQ(texts(get(exporter::Column::PropertyColumn, u"Width")), (Texts{u"0.1", u"0.3"}));
    EXPECT_EQ(texts(cache.get(ofB, selector)), (Texts{u"0.1"})) << "kept apart from the any-set answer";
    selector.Mode = predicate::Selected;
    EXPECT_EQ(texts(cache.get(ofB, selector)), Texts{}) << "the slab has no Pset_B";
    EXPECT_EQ(texts(cache.get(exporter::Column(u"Width", u"Pset_A"), selector)), (Texts{u"0.3"}));
}

TEST_F(ValueCacheTest, EmptyModelStoresAnEmptyAnswer) {
    model().clear();
    readModel();
    objects::Values* answer = get(exporter::Column::PropertyColumn, u"Width");
    EXPECT_TRUE(answer->values.empty());
    pelorin::host().takeCalls();
    EXPECT_EQ(get(exporter::Column::PropertyColumn, u"Width"), answer);
    EXPECT_TRUE(pelorin::host().calls.empty());
}

} // namespace
