// A generated IFC tower as an authoring tool exports it, for the benchmarks that load or work on a
// large model.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Walls stand 5000 mm apart and the last is 4590 mm long, so 60 of them end at 59 * 5000 + 4590 =
// 299590 mm, just within the slab's 300000; more walls need a longer slab outline.
constexpr int WallsPerStorey = 60;
// With 60 walls and 40 windows, ObjectsPerStorey comes to 60 + 80 + 2 = 142.
constexpr int WindowsPerStorey = 40;
// The model's objects of a storey: its walls, windows with their openings, the slab and the storey.
constexpr int ObjectsPerStorey = WallsPerStorey + 2 * WindowsPerStorey + 2;

// Writes instances with fresh numbers, one line each, so that making the file takes no memory worth
// counting.
class Writer {
public:
    explicit Writer(std::ofstream& out) : out_(out) {}
    // The number the coming put will take; asking does not use it up.
    uint64_t next() const { return n_; }
    // Streams the parts as they are and returns the number just written, which later lines pass to
    // ref or refs; such references therefore point backwards in the file. Doubles take the
    // stream's default form of six significant digits: 4000.0 comes out as 4000 and 1000000.0 as
    // 1e+06. A decimal point has to come from the caller's text.
    template <typename... Parts> uint64_t put(const Parts&... parts) {
        out_ << '#' << n_ << '=';
        (out_ << ... << parts);
        out_ << ";\n";
        return n_++;
    }
    // Texts built by appending: GCC 12 warns falsely on "literal" + std::string.
    static std::string ref(uint64_t n) {
        std::string text(1, '#');
        return text.append(std::to_string(n));
    }
    // A STEP list of references: {5, 6} gives (#5,#6). The text already holds the opening bracket,
    // so a size above 1 means an entry has been written and a comma is due. An empty list gives
    // ().
    static std::string refs(const std::vector<uint64_t>& list) {
        std::string text(1, '(');
        for (uint64_t n : list)
            text.append(text.size() > 1 ? ",#" : "#").append(std::to_string(n));
        return text.append(1, ')');
    }
    // A GlobalId of 22 characters, unique per instance.
    std::string guid(char kind) const {
        // The number is the one the next put will take, so two ids of the same kind need a put
        // between them, while ids of different kinds differ in their first character. Kind 3 at
        // number 1234 gives 31234 and then 17 times x. The x also ends the digits, so 12 and 123
        // cannot run into the same id.
        std::string id(1, kind);
        id.append(std::to_string(n_));
        // A 64-bit number has at most 20 digits, 21 characters with the kind, so the subtraction
        // cannot wrap below zero.
        id.append(22 - id.size(), 'x');
        return std::string(1, '\'').append(id).append(1, '\'');
    }

private:
    // Held by reference: the stream must outlive the writer, and text sent to it directly lands
    // between the instances in the order of the calls.
    std::ofstream& out_;
    // Numbers below 100 are left to the instances that writeTower spells out by hand.
    uint64_t n_ = 100;
};

// Puts a bare point after each number, so the coordinates must be whole and below 1000000 in size:
// 5000 becomes "5000.", but a fraction or an exponent would get a second, misplaced point.
inline std::string point(double x, double y, double z) {
    std::ostringstream text;
    text << "IFCCARTESIANPOINT((" << x << ".," << y << ".," << z << ".))";
    return text.str();
}

// A placement relative to another: a point, two directions, the axis placement and the local placement.
inline uint64_t placement(Writer& w, uint64_t relativeTo, double x, double y, double z) {
    uint64_t at = w.put(point(x, y, z));
    uint64_t axis = w.put("IFCDIRECTION((0.,0.,1.))");
    uint64_t ref = w.put("IFCDIRECTION((1.,0.,0.))");
    uint64_t a =
        w.put("IFCAXIS2PLACEMENT3D(", Writer::ref(at), ",", Writer::ref(axis), ",", Writer::ref(ref), ")");
    // A relativeTo of 0 stands for no parent and writes $, which makes the placement absolute; the
    // writer never hands out 0 itself.
    return w.put("IFCLOCALPLACEMENT(", relativeTo ? Writer::ref(relativeTo) : "$", ",", Writer::ref(a), ")");
}

// An extruded rectangle: profile, its placement, the solid, its style, the body representation.
inline uint64_t extrudedBox(Writer& w, uint64_t context, uint64_t style, double x, double y, double depth) {
    // A rectangle profile is centred on its placement, so moving the centre by half the size puts
    // a corner at the origin. A wall of 4000 x 250 gets its centre at (2000, 125) and spans 0 to
    // 4000 and 0 to 250, starting where its axis line starts.
    uint64_t centre = w.put("IFCCARTESIANPOINT((", x / 2, ",", y / 2, "))");
    uint64_t p2 = w.put("IFCAXIS2PLACEMENT2D(", Writer::ref(centre), ",$)");
    uint64_t profile = w.put("IFCRECTANGLEPROFILEDEF(.AREA.,$,", Writer::ref(p2), ",", x, ",", y, ")");
    uint64_t origin = w.put(point(0, 0, 0));
    uint64_t p3 = w.put("IFCAXIS2PLACEMENT3D(", Writer::ref(origin), ",$,$)");
    uint64_t up = w.put("IFCDIRECTION((0.,0.,1.))");
    // The depth gets its decimal point here, so it must be a whole number.
    uint64_t solid = w.put("IFCEXTRUDEDAREASOLID(", Writer::ref(profile), ",", Writer::ref(p3), ",",
                           Writer::ref(up), ",", depth, ".)");
    // The styled item points at the solid and nothing points back at it, so its number is dropped.
    w.put("IFCSTYLEDITEM(", Writer::ref(solid), ",(", Writer::ref(style), "),$)");
    return w.put("IFCSHAPEREPRESENTATION(", Writer::ref(context), ",'Body','SweptSolid',(",
                 Writer::ref(solid), "))");
}

// A box as a faceted boundary representation: 8 points, 6 faces of a loop and a bound each.
inline uint64_t brepBox(Writer& w, double x0, double y0, double z0, double dx, double dy, double dz) {
    // The bits of a corner's index choose its side: 1 for x, 2 for y, 4 for z. Corner 5 is (x0 +
    // dx, y0, z0 + dz). The faces share these eight points by number.
    uint64_t corner[8];
    for (int c = 0; c < 8; ++c)
        corner[c] = w.put(point(x0 + (c & 1 ? dx : 0), y0 + (c & 2 ? dy : 0), z0 + (c & 4 ? dz : 0)));
    // Each row goes round one face, in pairs: the two z sides, the two y sides, the two x sides.
    // The first row's corners all lack bit 4, so they lie at z0. A poly loop closes itself, so the
    // first corner is not repeated.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<uint64_t> made;
    for (const auto& f : faces) {
        uint64_t loop = w.put("IFCPOLYLOOP(",
                              Writer::refs({corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]}), ")");
        uint64_t bound = w.put("IFCFACEOUTERBOUND(", Writer::ref(loop), ",.T.)");
        made.push_back(w.put("IFCFACE((", Writer::ref(bound), "))"));
    }
    uint64_t shell = w.put("IFCCLOSEDSHELL(", Writer::refs(made), ")");
    return w.put("IFCFACETEDBREP(", Writer::ref(shell), ")");
}

// A property set with its relation to the objects.
inline void properties(Writer& w, const std::string& name, const std::vector<std::string>& values,
                       const std::vector<uint64_t>& objects) {
    // Each value is the whole text of an instance without number or semicolon. They are put first
    // because the set lists their numbers, and the relation in turn needs the set's.
    std::vector<uint64_t> made;
    for (const std::string& v : values)
        made.push_back(w.put(v));
    std::string id = w.guid('4');
    uint64_t set = w.put("IFCPROPERTYSET(", id, ",$,'", name, "',$,", Writer::refs(made), ")");
    std::string rel = w.guid('5');
    w.put("IFCRELDEFINESBYPROPERTIES(", rel, ",$,$,$,", Writer::refs(objects), ",", Writer::ref(set), ")");
}

// The same steps as properties, with an element quantity in place of the property set; it takes
// one more empty field before its list. Both kinds of set are tied to their objects by the same
// relation type.
inline void quantities(Writer& w, const std::string& name, const std::vector<std::string>& values,
                       const std::vector<uint64_t>& objects) {
    std::vector<uint64_t> made;
    for (const std::string& v : values)
        made.push_back(w.put(v));
    std::string id = w.guid('6');
    uint64_t set = w.put("IFCELEMENTQUANTITY(", id, ",$,'", name, "',$,$,", Writer::refs(made), ")");
    std::string rel = w.guid('7');
    w.put("IFCRELDEFINESBYPROPERTIES(", rel, ",$,$,$,", Writer::refs(objects), ",", Writer::ref(set), ")");
}

// A tower as an authoring tool exports it: per storey, walls with their placements, axis and swept-solid
// bodies, windows with faceted frames in openings that void the walls, a slab with an outline, and the
// property sets, quantity sets, materials and relations of each. Most of the bytes are geometry, as in
// a user's file.
// Writes one of `storeyCount` storeys to `path`.
inline void writeTower(const std::string& path, int storeyCount) {
    // Binary mode keeps the line ends as \n on every platform. A path that cannot be opened leaves
    // the writes without effect, and nothing is reported to the caller.
    std::ofstream out(path, std::ios::binary);
    // The shared instances use the fixed numbers 1 to 18; further ones must stay below the
    // writer's first, 100. Lengths are in millimetres, but areas and volumes in square and cubic
    // metres, which the quantities below have to convert to.
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
           "FILE_NAME('tower.ifc','2026-01-01T00:00:00',('bench'),('bench'),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#2=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
           "#3=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#4=IFCUNITASSIGNMENT((#1,#2,#3));\n"
           "#11=IFCCARTESIANPOINT((0.,0.,0.));\n#12=IFCAXIS2PLACEMENT3D(#11,$,$);\n"
           "#13=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#12,$);\n"
           "#5=IFCPROJECT('0000000000000000000001',$,'Tower',$,$,$,$,(#13),#4);\n"
           "#14=IFCLOCALPLACEMENT($,#12);\n"
           "#6=IFCBUILDING('0000000000000000000002',$,'Tower',$,$,#14,$,$,.ELEMENT.,$,$,$);\n"
           "#7=IFCRELAGGREGATES('0000000000000000000003',$,$,$,#5,(#6));\n"
           "#8=IFCMATERIAL('Concrete',$,'Concrete');\n#9=IFCMATERIALLAYER(#8,250.,.F.,$,$,$,$);\n"
           "#10=IFCMATERIALLAYERSET((#9),'Wall 250',$);\n"
           "#15=IFCCOLOURRGB($,0.8,0.8,0.8);\n#16=IFCSURFACESTYLERENDERING(#15,0.,$,$,$,$,$,$,.FLAT.);\n"
           "#17=IFCSURFACESTYLE('Concrete',.BOTH.,(#16));\n"
           "#18=IFCMATERIAL('Glass',$,'Glass');\n";
    Writer w(out);
    // These repeat the fixed numbers in the text above and must change with them. The one called
    // concrete is the layer set #10, not the material #8.
    const uint64_t context = 13, style = 17, concrete = 10, glass = 18;
    std::vector<uint64_t> storeys;
    for (int s = 0; s < storeyCount; ++s) {
        // Storeys are 3000 mm high. Only the storey's own placement carries this height; its
        // walls, openings and slab are placed relative to it. Up to 334 storeys z stays below the
        // 1000000 that point can write: the last is at 333 * 3000 = 999000.
        double z = s * 3000.0;
        uint64_t storeyPlace = placement(w, 14, 0, 0, z);
        std::string id = w.guid('2');
        uint64_t storey = w.put("IFCBUILDINGSTOREY(", id, ",$,'Level ", s, "',$,$,", Writer::ref(storeyPlace),
                                ",$,$,.ELEMENT.,", z, ")");
        storeys.push_back(storey);
        // Fresh lists for each storey. The openings go into none of them: they are reached through
        // the relations to their wall and window.
        std::vector<uint64_t> contained, walls, windows;
        for (int k = 0; k < WallsPerStorey; ++k) {
            // Lengths run from 4000 to 4590 mm, so no two walls of a storey share a body size, and
            // the 5000 mm spacing keeps a gap between neighbours.
            double length = 4000 + k * 10;
            uint64_t place = placement(w, storeyPlace, k * 5000.0, (k % 7) * 1000.0, 0);
            uint64_t a = w.put("IFCCARTESIANPOINT((0.,0.))");
            uint64_t b = w.put("IFCCARTESIANPOINT((", length, ",0.))");
            uint64_t line = w.put("IFCPOLYLINE(", Writer::refs({a, b}), ")");
            uint64_t axis = w.put("IFCSHAPEREPRESENTATION(", Writer::ref(context), ",'Axis','Curve2D',(",
                                  Writer::ref(line), "))");
            uint64_t body = extrudedBox(w, context, style, length, 250, 3000);
            uint64_t shape = w.put("IFCPRODUCTDEFINITIONSHAPE($,$,", Writer::refs({axis, body}), ")");
            std::string wid = w.guid('3');
            uint64_t wall = w.put("IFCWALL(", wid, ",$,'Wall ", s, "-", k, "','Generated wall',$,",
                                  Writer::ref(place), ",", Writer::ref(shape), ",'W", k, "',.SOLIDWALL.)");
            walls.push_back(wall);
            contained.push_back(wall);
            properties(w, "Pset_WallCommon",
                       {std::string("IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(") +
                            (k % 2 ? ".T." : ".F.") + "),$)",
                        "IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('REI " +
                            std::to_string(30 * (k % 4)) + "'),$)",
                        "IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCTHERMALTRANSMITTANCEMEASURE(0." +
                            std::to_string(200 + k) + "),$)",
                        "IFCPROPERTYSINGLEVALUE('Bauteil',$,IFCTEXT('Au\\X2\\00DF\\X0\\enwand'),$)"},
                       {wall});
            // Length in mm times 3 m of height over 1000 gives square metres: 4000 gives 12. The
            // factor 0.75 is 3 m by 0.25 m of thickness, so the same wall has 3 cubic metres.
            quantities(w, "Qto_WallBaseQuantities",
                       {"IFCQUANTITYLENGTH('Length',$,$," + std::to_string(int(length)) + ".,$)",
                        "IFCQUANTITYLENGTH('Height',$,$,3000.,$)",
                        "IFCQUANTITYAREA('NetSideArea',$,$," + std::to_string(length * 3 / 1000) + ",$)",
                        "IFCQUANTITYVOLUME('NetVolume',$,$," + std::to_string(length * 0.75 / 1000) + ",$)"},
                       {wall});
        }
        for (int k = 0; k < WindowsPerStorey; ++k) {
            // With 40 windows on 60 walls, the first 40 walls host one each; the remainder keeps
            // the index in range should there be more windows than walls.
            uint64_t host = walls[size_t(k % WallsPerStorey)];
            uint64_t openingPlace = placement(w, storeyPlace, (k % WallsPerStorey) * 5000.0 + 1000, 0, 900);
            // The width of 1200 and height of 1500 return in the frame's members, the window's own
            // fields and its quantities (1.8 square metres), so they have to change together.
            uint64_t openingBody = extrudedBox(w, context, style, 1200, 250, 1500);
            uint64_t openingShape = w.put("IFCPRODUCTDEFINITIONSHAPE($,$,(", Writer::ref(openingBody), "))");
            std::string oid = w.guid('o');
            uint64_t opening =
                w.put("IFCOPENINGELEMENT(", oid, ",$,'Opening',$,$,", Writer::ref(openingPlace), ",",
                      Writer::ref(openingShape), ",$,.OPENING.)");
            std::string vid = w.guid('v');
            w.put("IFCRELVOIDSELEMENT(", vid, ",$,$,$,", Writer::ref(host), ",", Writer::ref(opening), ")");
            // The frame: four members, each a faceted box.
            uint64_t windowPlace = placement(w, openingPlace, 0, 0, 0);
            // The bottom and top members run the full width, the top one from 1440 to 1500. The
            // sides fill the 1380 between them, the right one starting at 1200 - 60 = 1140, so the
            // members touch without overlapping. A braced list is evaluated left to right, so the
            // instance numbers follow this order.
            std::vector<uint64_t> members = {
                brepBox(w, 0, 0, 0, 1200, 60, 60), brepBox(w, 0, 0, 1440, 1200, 60, 60),
                brepBox(w, 0, 0, 60, 60, 60, 1380), brepBox(w, 1140, 0, 60, 60, 60, 1380)};
            uint64_t rep = w.put("IFCSHAPEREPRESENTATION(", Writer::ref(context), ",'Body','Brep',",
                                 Writer::refs(members), ")");
            uint64_t shape = w.put("IFCPRODUCTDEFINITIONSHAPE($,$,(", Writer::ref(rep), "))");
            std::string id2 = w.guid('w');
            uint64_t window =
                w.put("IFCWINDOW(", id2, ",$,'Window ", s, "-", k, "',$,$,", Writer::ref(windowPlace), ",",
                      Writer::ref(shape), ",'F", k, "',1500.,1200.,.WINDOW.,.SINGLE_PANEL.,$)");
            std::string fid = w.guid('f');
            // Completes the chain from wall to opening to window; it needs both numbers, so it
            // comes after the window.
            w.put("IFCRELFILLSELEMENT(", fid, ",$,$,$,", Writer::ref(opening), ",", Writer::ref(window), ")");
            windows.push_back(window);
            contained.push_back(window);
            properties(
                w, "Pset_WindowCommon",
                {"IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$)",
                 "IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCTHERMALTRANSMITTANCEMEASURE(1.1),$)"},
                {window});
            quantities(w, "Qto_WindowBaseQuantities",
                       {"IFCQUANTITYLENGTH('Height',$,$,1500.,$)", "IFCQUANTITYLENGTH('Width',$,$,1200.,$)",
                        "IFCQUANTITYAREA('Area',$,$,1.8,$)"},
                       {window});
        }
        // The slab: an outline extruded down.
        std::vector<uint64_t> outline;
        // Gives (0, 0), (0, 20000), (300000, 20000), (300000, 0) and (0, 0) again: unlike a poly
        // loop, a polyline is closed only by repeating its first point.
        for (int c = 0; c < 5; ++c)
            outline.push_back(w.put("IFCCARTESIANPOINT((", c % 4 < 2 ? 0.0 : 300000.0, ",",
                                    (c + 1) % 4 < 2 ? 0.0 : 20000.0, "))"));
        uint64_t polyline = w.put("IFCPOLYLINE(", Writer::refs(outline), ")");
        uint64_t profile = w.put("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,", Writer::ref(polyline), ")");
        uint64_t origin = w.put(point(0, 0, 0));
        uint64_t p3 = w.put("IFCAXIS2PLACEMENT3D(", Writer::ref(origin), ",$,$)");
        // Downwards, so the slab's top lies at the storey's level, where the walls start, and its
        // 200 mm lie below.
        uint64_t down = w.put("IFCDIRECTION((0.,0.,-1.))");
        uint64_t solid = w.put("IFCEXTRUDEDAREASOLID(", Writer::ref(profile), ",", Writer::ref(p3), ",",
                               Writer::ref(down), ",200.)");
        uint64_t rep = w.put("IFCSHAPEREPRESENTATION(", Writer::ref(context), ",'Body','SweptSolid',(",
                             Writer::ref(solid), "))");
        uint64_t shape = w.put("IFCPRODUCTDEFINITIONSHAPE($,$,(", Writer::ref(rep), "))");
        uint64_t slabPlace = placement(w, storeyPlace, 0, 0, 0);
        std::string sid = w.guid('s');
        uint64_t slab = w.put("IFCSLAB(", sid, ",$,'Floor ", s, "',$,$,", Writer::ref(slabPlace), ",",
                              Writer::ref(shape), ",$,.FLOOR.)");
        contained.push_back(slab);
        // 300 m x 20 m x 0.2 m = 1200 cubic metres, so this changes with the outline or the depth.
        quantities(w, "Qto_SlabBaseQuantities", {"IFCQUANTITYVOLUME('NetVolume',$,$,1200.,$)"}, {slab});
        std::string cid = w.guid('8');
        w.put("IFCRELCONTAINEDINSPATIALSTRUCTURE(", cid, ",$,$,$,", Writer::refs(contained), ",",
              Writer::ref(storey), ")");
        std::string mid = w.guid('9');
        // One usage per storey, shared by all its walls through a single relation.
        uint64_t usage = w.put("IFCMATERIALLAYERSETUSAGE(#", concrete, ",.AXIS2.,.POSITIVE.,-125.,$)");
        w.put("IFCRELASSOCIATESMATERIAL(", mid, ",$,$,$,", Writer::refs(walls), ",", Writer::ref(usage), ")");
        std::string gid = w.guid('g');
        w.put("IFCRELASSOCIATESMATERIAL(", gid, ",$,$,$,", Writer::refs(windows), ",#", glass, ")");
    }
    // Written after the loop, since it lists every storey's number; it hangs them under building
    // #6.
    w.put("IFCRELAGGREGATES('0000000000000000000004',$,$,$,#6,", Writer::refs(storeys), ")");
    // Ends the data section, so no put may follow. The stream's destructor flushes and closes the
    // file on return.
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
}

} // namespace bench
