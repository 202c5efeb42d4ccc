// A loaded model is the same whatever the number of threads the load may use: every object, id, property,
// material, quantity, classification, the tree and the warnings in their order. The digests pin the
// model as the single-threaded load made it, so that a faster load cannot change it unnoticed.
#include "Host_fixture.h"

#include "platform/pelorin/ifc/Model.h"
#include "platform/win/Win_processors.h"

#include <cstdio>
#include <sstream>

using namespace pelorin_test;
using pelorin::host;

namespace {

std::string utf8(const char16_t* text) {
    return text ? win::toUtf8(text) : "(null)";
}

std::string number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// Everything the model holds, one line per item, in the model's order.
std::string dump(const pelorin::Model& model, const std::vector<std::string>& warnings) {
    std::ostringstream out;
    for (uint64_t id : model.allIds()) {
        const pelorin::Object& o = *model.find(id);
        out << "object " << o.id << " kind " << o.kind << " parent " << o.parent << " " << utf8(o.entity)
            << " '" << utf8(o.name) << "' '" << utf8(o.description) << "' '" << utf8(o.globalId) << "' '"
            << utf8(o.objectType) << "' '" << utf8(o.tag) << "' '" << utf8(o.layer) << "' geometry "
            << o.hasGeometry << " volume " << number(o.volume) << "\n children";
        for (uint64_t c : o.children)
            out << " " << c;
        out << "\n";
        for (const pelorin::PropertySet& set : o.propertySets) {
            out << " set '" << utf8(set.name) << "' " << set.quantities << "\n";
            for (const pelorin::Property& p : set.properties)
                out << "  '" << utf8(p.name) << "' " << p.valueKind << " '" << utf8(p.text) << "' "
                    << number(p.number) << " " << (p.unit ? p.unit : "(null)") << "\n";
        }
        for (const pelorin::Material& m : o.materials)
            out << " material '" << utf8(m.name) << "' " << number(m.thickness) << "\n";
        for (const pelorin::Quantity& q : o.quantities)
            out << " quantity " << q.kind << " '" << utf8(q.name) << "' " << number(q.value) << "\n";
        for (uint32_t r : o.classificationReferences)
            out << " classified " << r << "\n";
    }
    for (uint32_t handle : model.classificationOrder()) {
        const pelorin::ClassificationItem& c = *model.classificationItem(handle);
        out << "classification " << c.handle << " " << c.isClassification << " " << c.parent << " '"
            << utf8(c.identification) << "' '" << utf8(c.name) << "' '" << utf8(c.edition) << "'\n";
    }
    for (const std::string& w : warnings)
        out << "warning " << w.substr(w.rfind('/') + 1) << "\n";
    return out.str();
}

// The first line where two dumps part, with its number: a whole dump is too long for a message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line) {
        bool moreLeft = bool(std::getline(left, l)), moreRight = bool(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return {};
        if (l != r || moreLeft != moreRight)
            return "line " + std::to_string(line) + ":\n  " + (moreLeft ? l : "(end)") + "\n  " +
                   (moreRight ? r : "(end)");
    }
}

uint64_t digest(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Storeys of walls with sets of their own, a set shared by a storey's walls, a type with its sets,
// material layers, classification references and quantity sets in the file's and in their own units;
// here and there a missing property, a damaged one and a quantity without a value, whose warnings must
// keep their order.
std::string generatedModel() {
    std::ostringstream d;
    d << "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#2=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
         "#3=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#4=IFCUNITASSIGNMENT((#1,#2,#3));\n"
         "#5=IFCPROJECT('p',$,'Generated',$,$,$,$,$,#4);\n#6=IFCBUILDING('b',$,'B',$,$,$,$,$,.ELEMENT.,$,$,$)"
         ";\n"
         "#7=IFCRELAGGREGATES('r',$,$,$,#5,(#6));\n#8=IFCMATERIAL('Concrete',$,$);\n"
         "#9=IFCMATERIALLAYER(#8,250.,.F.,$,$,$,$);\n#10=IFCMATERIALLAYERSET((#9),'Wall',$);\n"
         "#11=IFCCLASSIFICATION($,'2',$,'Uniclass',$,$,$);\n"
         "#12=IFCCLASSIFICATIONREFERENCE($,'Ss_25','Walls',#11,$,$);\n"
         "#13=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n"
         "#14=IFCPROPERTYSINGLEVALUE('Maker',$,IFCLABEL('ACME'),$);\n"
         "#15=IFCPROPERTYSET('t',$,'Pset_Manufacturer',$,(#14));\n"
         "#16=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('type'),$);\n"
         "#17=IFCPROPERTYSET('u',$,'Pset_WallCommon',$,(#16));\n"
         "#18=IFCWALLTYPE('wt',$,'Wall type',$,$,(#15,#17),$,$,$,.STANDARD.);\n";
    uint64_t n = 100;
    std::vector<uint64_t> storeys;
    for (int s = 0; s < 40; ++s) {
        uint64_t storey = n++;
        d << "#" << storey << "=IFCBUILDINGSTOREY('s" << s << "',$,'Level " << s << "',$,$,$,$,$,.ELEMENT.,"
          << s * 3 << ".);\n";
        storeys.push_back(storey);
        uint64_t shared = n++, sharedValue = n++;
        d << "#" << sharedValue << "=IFCPROPERTYSINGLEVALUE('Storey',$,IFCINTEGER(" << s << "),$);\n#"
          << shared << "=IFCPROPERTYSET('sh" << s << "',$,'Pset_Storey',$,(#" << sharedValue << "));\n";
        std::string walls;
        for (int k = 0; k < 25; ++k) {
            uint64_t wall = n++;
            d << "#" << wall << "=IFCWALL('w" << s << "-" << k << "',$,'Wall " << s << "-" << k
              << "','D\\X2\\00FC\\X0\\nn',$,$," << (k % 3 ? "#1" : "$") << ",'T" << k << "',.SOLIDWALL.);\n";
            walls += (walls.empty() ? "#" : ",#") + std::to_string(wall);
            uint64_t a = n++, b = n++, c = n++, e = n++, set = n++;
            d << "#" << a << "=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(." << (k % 2 ? 'T' : 'F')
              << ".),$);\n#" << b << "=IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE(" << 100 + s * 25 + k
              << ".5),$);\n#" << c << "=IFCPROPERTYENUMERATEDVALUE('Grade',$,(IFCLABEL('G" << k % 4
              << "'),IFCLABEL('X')),$);\n#" << e
              << (k == 7 && s % 5 == 0 ? "=IFCPROPERTYSINGLEVALUE('Broken',$,IFCLABEL(,),$);\n"
                                       : "=IFCPROPERTYSINGLEVALUE('Count',$,IFCCOUNTMEASURE(3.),$);\n")
              << "#" << set << "=IFCPROPERTYSET('ps" << wall << "',$,'Pset_WallCommon',$,(#" << a << ",#" << b
              << ",#" << c << ",#" << e << (k == 11 && s % 4 == 0 ? ",#9999999" : "") << "));\n";
            d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#" << wall << "),#" << set << ");\n";
            uint64_t q1 = n++, q2 = n++, q3 = n++, qs = n++;
            d << "#" << q1 << "=IFCQUANTITYLENGTH('Length',$,$," << 4000 + k * 10 << ".,$);\n#" << q2
              << "=IFCQUANTITYVOLUME('NetVolume',$,$," << (k == 3 && s % 6 == 0 ? "$" : "2.25") << ",$);\n#"
              << q3 << "=IFCQUANTITYLENGTH('Height',$,#13," << 300 + s << ".,$);\n#" << qs
              << "=IFCELEMENTQUANTITY('q" << wall << "',$,'Qto_WallBaseQuantities',$,$,(#" << q1 << ",#" << q2
              << ",#" << q3 << "));\n";
            d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#" << wall << "),(#" << qs << "));\n";
            for (int p = 0; p < 4; ++p) // geometry the model skips
                d << "#" << n++ << "=IFCCARTESIANPOINT((" << p << ".," << k << ".," << s << ".));\n";
        }
        d << "#" << n++ << "=IFCRELCONTAINEDINSPATIALSTRUCTURE('c',$,$,$,(" << walls << "),#" << storey
          << ");\n";
        d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(" << walls << "),#" << shared << ");\n";
        d << "#" << n++ << "=IFCRELASSOCIATESMATERIAL('m',$,$,$,(" << walls << "),#10);\n";
        d << "#" << n++ << "=IFCRELDEFINESBYTYPE('t',$,$,$,(" << walls << "),#18);\n";
        if (s % 2)
            d << "#" << n++ << "=IFCRELASSOCIATESCLASSIFICATION('k',$,$,$,(" << walls << "),#12);\n";
    }
    std::string list;
    for (uint64_t s : storeys)
        list += (list.empty() ? "#" : ",#") + std::to_string(s);
    d << "#" << n++ << "=IFCRELAGGREGATES('a',$,$,$,#6,(" << list << "));\n";
    return ifcText(d.str());
}

// Objects made in another order than the file's: storeys and walls listed backwards, so that the sets
// are taken in an order unlike the one they are written in. A damaged property that sets far apart share
// is reported once, where the first object that takes one of them is made; a set is shared across storeys;
// a material list that names a missing material is noted for every object that has it.
std::string reorderedModel() {
    std::ostringstream d;
    d << "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#4=IFCUNITASSIGNMENT((#1));\n"
         "#5=IFCPROJECT('p',$,'Reordered',$,$,$,$,$,#4);\n#6=IFCBUILDING('b',$,'B',$,$,$,$,$,.ELEMENT.,$,$,$)"
         ";\n#7=IFCRELAGGREGATES('r',$,$,$,#5,(#6));\n#8=IFCPROPERTYSINGLEVALUE('Broken',$,IFCLABEL(,),$);\n"
         "#9=IFCPROPERTYSINGLEVALUE('Zone',$,IFCLABEL('North'),$);\n"
         "#10=IFCPROPERTYSET('z',$,'Pset_Zone',$,(#9,#9999998));\n"
         "#11=IFCMATERIAL('Brick',$,$);\n#12=IFCMATERIALLIST((#11,#9999997));\n";
    uint64_t n = 100;
    std::string storeys, zoned;
    for (int s = 0; s < 30; ++s) {
        uint64_t storey = n++;
        d << "#" << storey << "=IFCBUILDINGSTOREY('s" << s << "',$,'Level " << s << "',$,$,$,$,$,.ELEMENT.,"
          << s << ".);\n";
        storeys = "#" + std::to_string(storey) + (storeys.empty() ? "" : ",") + storeys;
        std::string walls;
        for (int k = 0; k < 20; ++k) {
            uint64_t wall = n++, a = n++, set = n++, q = n++, qs = n++;
            d << "#" << wall << "=IFCWALL('w" << s << "-" << k << "',$,'Wall " << s << "-" << k
              << "',$,$,$,$,$,.SOLIDWALL.);\n#" << a << "=IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE("
              << s * 20 + k << ".25),$);\n#" << set << "=IFCPROPERTYSET('ps" << wall
              << "',$,'Pset_WallCommon',$,(#" << a << (k % 9 == 4 ? ",#8" : "") << "));\n";
            d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#" << wall << "),#" << set << ");\n";
            d << "#" << q << "=IFCQUANTITYAREA('Area',$,$," << (k == 13 ? "$" : "2.5") << ",$);\n#" << qs
              << "=IFCELEMENTQUANTITY('q" << wall << "',$,'Qto_WallBaseQuantities',$,$,(#" << q << "));\n";
            d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#" << wall << "),#" << qs << ");\n";
            walls = "#" + std::to_string(wall) + (walls.empty() ? "" : ",") + walls;
            if (k == 0)
                zoned += (zoned.empty() ? "#" : ",#") + std::to_string(wall);
        }
        d << "#" << n++ << "=IFCRELCONTAINEDINSPATIALSTRUCTURE('c',$,$,$,(" << walls << "),#" << storey
          << ");\n";
        d << "#" << n++ << "=IFCRELASSOCIATESMATERIAL('m',$,$,$,(" << walls << "),#" << (s % 2 ? 11 : 12)
          << ");\n";
    }
    d << "#" << n++ << "=IFCRELDEFINESBYPROPERTIES('z',$,$,$,(" << zoned << "),#10);\n";
    d << "#" << n++ << "=IFCRELAGGREGATES('a',$,$,$,#6,(" << storeys << "));\n";
    return ifcText(d.str());
}

// Objects whose own texts helpers may decode while the mapping makes others: names with escapes and quotes,
// elements with and without tags, storeys and spaces whose eighth attribute is a long name (no tag), made in
// another order than the file's, with enough sets that helpers run.
std::string textsModel() {
    std::ostringstream d;
    d << "#1=IFCPROJECT('p',$,'Texts',$,$,$,$,$,$);\n#2=IFCBUILDING('b',$,'B',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
         "#3=IFCRELAGGREGATES('r',$,$,$,#1,(#2));\n";
    uint64_t n = 100;
    std::string storeys;
    for (int s = 0; s < 12; ++s) {
        uint64_t storey = n++, space = n++;
        d << "#" << storey << "=IFCBUILDINGSTOREY('s" << s << "',$,'Level " << s
          << "',$,$,$,$,'Storey \\X2\\00DC\\X0\\ber " << s << "',.ELEMENT.,$);\n#" << space << "=IFCSPACE('r"
          << s << "',$,'Room " << s << "',$,$,$,$,'Long ''room''',.ELEMENT.,.INTERNAL.,$);\n#" << n++
          << "=IFCRELAGGREGATES('a',$,$,$,#" << storey << ",(#" << space << "));\n";
        storeys = "#" + std::to_string(storey) + (storeys.empty() ? "" : ",") + storeys;
        std::string walls;
        for (int k = 0; k < 50; ++k) {
            uint64_t wall = n++, value = n++, set = n++;
            d << "#" << wall << "=IFCWALL('w" << s << "-" << k << "',$,'Wall ''" << k
              << "''','Au\\X2\\00DF\\X0\\en " << s << "','Basic " << k % 3 << "',$,$,"
              << (k % 4 ? "'T" + std::to_string(k) + "'" : "$") << ",.SOLIDWALL.);\n#" << value
              << "=IFCPROPERTYSINGLEVALUE('Mark',$,IFCLABEL('M" << k << "'),$);\n#" << set
              << "=IFCPROPERTYSET('ps" << wall << "',$,'Pset_Marks',$,(#" << value << "));\n#" << n++
              << "=IFCRELDEFINESBYPROPERTIES('d',$,$,$,(#" << wall << "),#" << set << ");\n";
            walls = "#" + std::to_string(wall) + (walls.empty() ? "" : ",") + walls;
        }
        d << "#" << n++ << "=IFCRELCONTAINEDINSPATIALSTRUCTURE('c',$,$,$,(" << walls << "),#" << space
          << ");\n";
    }
    d << "#" << n++ << "=IFCRELAGGREGATES('a',$,$,$,#2,(" << storeys << "));\n";
    return ifcText(d.str());
}

class IfcLoadIdentity : public HostTest {
protected:
    void TearDown() override {
        win::capUsableProcessors(0);
        HostTest::TearDown();
    }
    // The model's dump, loaded with at most that many threads (0: as many as the process may use).
    std::string loadedWith(unsigned threads, const std::string& path) {
        win::capUsableProcessors(threads);
        std::vector<std::string> warnings = load(path);
        win::capUsableProcessors(0);
        return dump(host().model, warnings);
    }
};

TEST_F(IfcLoadIdentity, SameModelOnOneThreadAndOnSeveral) {
    struct Case {
        const char* name;
        std::string path;
        uint64_t digest;
    };
    const Case cases[] = {
        {"house", example("house.ifc"), 0x351438b5d7f329f4},
        {"generated", write("generated.ifc", generatedModel()), 0xedbcfca53880b2af},
        {"reordered", write("reordered.ifc", reorderedModel()), 0x10616965eac51456},
        {"texts", write("texts.ifc", textsModel()), 0x0ba17aad10a2293b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string one = loadedWith(1, c.path);
        EXPECT_EQ(digest(one), c.digest) << std::hex << digest(one);
        for (unsigned threads : {2u, 3u, 8u, 0u}) {
            std::string several = loadedWith(threads, c.path);
            EXPECT_EQ(firstDifference(several, one), "") << threads << " threads";
        }
    }
}

} // namespace
