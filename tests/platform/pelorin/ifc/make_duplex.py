#!/usr/bin/env python3
"""Writes duplex_ifc2x3.ifc: a two-family house of two storeys as an IFC2X3 authoring tool exports it.

Two flats side by side (x 0-6000 and 6000-12000, y 0-9000) with a party wall between them. Walls are
extruded rectangles clipped by half spaces (the upper gable walls by the roof's two slopes); the upper floor slab has each flat's stair
opening as a void of its profile; the windows and doors map shared type shapes; the stairs are faceted
breps; the roof aggregates two sloped slabs; a column is an extruded circle and a beam an I-section; a
proxy has only its bounding box; a furnishing element has no shape at all (its placement's point).

Run it from this folder: python3 make_duplex.py > duplex_ifc2x3.ifc
"""

import itertools

lines = []
counter = itertools.count(1)


def put(text):
    n = next(counter)
    lines.append(f"#{n}={text};")
    return f"#{n}"


def num(v):
    return f"{int(v)}." if float(v) == int(v) else f"{float(v):.6f}".rstrip("0")


def point(*c):
    return put("IFCCARTESIANPOINT((" + ",".join(num(v) for v in c) + "))")


def direction(*c):
    return put("IFCDIRECTION((" + ",".join(num(v) for v in c) + "))")


_guid = itertools.count(1)


def guid():
    return "'" + f"0Dx{next(_guid):019d}" + "'"


def refs(items):
    return "(" + ",".join(items) + ")"


origin = point(0, 0, 0)
z_up = direction(0, 0, 1)
x_axis = direction(1, 0, 0)
y_axis = direction(0, 1, 0)
minus_x = direction(-1, 0, 0)
minus_y = direction(0, -1, 0)
world = put(f"IFCAXIS2PLACEMENT3D({origin},$,$)")
context = put(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,{world},$)")
units = [put("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)"), put("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)"),
         put("IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)"), put("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)")]
assignment = put(f"IFCUNITASSIGNMENT({refs(units)})")
project = put(f"IFCPROJECT({guid()},$,'Duplex',$,$,$,$,({context}),{assignment})")


def placement(relative_to, x, y, z, axis=None, ref=None):
    a = put(f"IFCAXIS2PLACEMENT3D({point(x, y, z)},{axis or '$'},{ref or '$'})")
    return put(f"IFCLOCALPLACEMENT({relative_to or '$'},{a})")


def shape(items, kind="SweptSolid", identifier="Body"):
    rep = put(f"IFCSHAPEREPRESENTATION({context},'{identifier}','{kind}',{refs(items)})")
    return put(f"IFCPRODUCTDEFINITIONSHAPE($,$,({rep}))")


def rectangle(w, h, cx=None, cy=None):
    p2 = put(f"IFCAXIS2PLACEMENT2D({point(w / 2 if cx is None else cx, h / 2 if cy is None else cy)},$)")
    return put(f"IFCRECTANGLEPROFILEDEF(.AREA.,$,{p2},{num(w)},{num(h)})")


def polyline(points):
    pts = [point(*p) for p in points]
    return put(f"IFCPOLYLINE({refs(pts + [pts[0]])})")


def extrude(profile, depth, position=None, along=None):
    return put(f"IFCEXTRUDEDAREASOLID({profile},{position or world},{along or z_up},{num(depth)})")


def clipped_under(solid, height, x=0, slope=0):
    """The solid less the half space above a plane through (x, 0, height) that rises by slope along x."""
    plane_at = put(f"IFCAXIS2PLACEMENT3D({point(x, 0, height)},{direction(-slope, 0, 1)},{x_axis})")
    plane = put(f"IFCPLANE({plane_at})")
    half = put(f"IFCHALFSPACESOLID({plane},.F.)")
    return put(f"IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,{solid},{half})")


site_place = placement(None, 0, 0, 0)
site = put(f"IFCSITE({guid()},$,'Site',$,$,{site_place},$,$,.ELEMENT.,$,$,0.,$,$)")
building_place = placement(site_place, 0, 0, 0)
building = put(f"IFCBUILDING({guid()},$,'Duplex',$,$,{building_place},$,$,.ELEMENT.,$,$,$)")
storey_places = [placement(building_place, 0, 0, 0), placement(building_place, 0, 0, 3000)]
storeys = [put(f"IFCBUILDINGSTOREY({guid()},$,'Level {k + 1}',$,$,{storey_places[k]},$,$,.ELEMENT.,{num(3000 * k)})")
           for k in range(2)]
put(f"IFCRELAGGREGATES({guid()},$,$,$,{project},({site}))")
put(f"IFCRELAGGREGATES({guid()},$,$,$,{site},({building}))")
put(f"IFCRELAGGREGATES({guid()},$,$,$,{building},{refs(storeys)})")
contained = [[], []]

# The window and door type shapes, mapped into every window and door.
frame_outer = polyline([(0, 0), (1200, 0), (1200, 1400), (0, 1400)])
frame_inner = polyline([(70, 70), (1130, 70), (1130, 1330), (70, 1330)])
frame_profile = put(f"IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'Frame',{frame_outer},({frame_inner}))")
standing = put(f"IFCAXIS2PLACEMENT3D({point(0, 100, 0)},{minus_y},{x_axis})")
frame = extrude(frame_profile, 100, standing)
pane_at = put(f"IFCAXIS2PLACEMENT3D({point(0, 60, 0)},{minus_y},{x_axis})")
pane = extrude(rectangle(1060, 1260, 600, 700), 20, pane_at)
window_map = put(f"IFCREPRESENTATIONMAP({world},"
                 f"{put(f'IFCSHAPEREPRESENTATION({context},{chr(39)}Body{chr(39)},{chr(39)}SweptSolid{chr(39)},({frame},{pane}))')})")
leaf = extrude(rectangle(900, 2100, 450, 1050), 50, put(f"IFCAXIS2PLACEMENT3D({point(0, 75, 0)},{minus_y},{x_axis})"))
door_map = put(f"IFCREPRESENTATIONMAP({world},"
               f"{put(f'IFCSHAPEREPRESENTATION({context},{chr(39)}Body{chr(39)},{chr(39)}SweptSolid{chr(39)},({leaf}))')})")
identity = put(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,{origin},$,$)")


def mapped(source):
    item = put(f"IFCMAPPEDITEM({source},{identity})")
    return shape([item], "MappedRepresentation")


# Walls: start point, direction, length; the outer walls 300 thick, the party wall 200. Each is clipped
# at the storey's top, 100 under the top of its extrusion; a gable wall under the roof's two slopes.
def wall(level, name, x, y, dx, dy, length, thickness, openings=(), gable=False):
    axis_ref = {(1, 0): x_axis, (0, 1): y_axis, (-1, 0): minus_x, (0, -1): minus_y}[(dx, dy)]
    place = placement(storey_places[level], x, y, 0, z_up, axis_ref)
    if gable:
        body = clipped_under(clipped_under(extrude(rectangle(length, thickness), 5800), 3000, 0, 0.6),
                             3000, length, -0.6)
    else:
        body = clipped_under(extrude(rectangle(length, thickness), 3100), 3000)
    w = put(f"IFCWALLSTANDARDCASE({guid()},$,'{name}',$,$,{place},{shape([body], 'Clipping')},$)")
    contained[level].append(w)
    for kind, at, sill, width, height in openings:
        o_place = placement(place, at, 0, sill)
        through = put(f"IFCAXIS2PLACEMENT3D({point(0, thickness, 0)},{minus_y},{x_axis})")
        o_body = extrude(rectangle(width, height), thickness, through)
        opening = put(f"IFCOPENINGELEMENT({guid()},$,'Opening',$,$,{o_place},{shape([o_body])},$)")
        put(f"IFCRELVOIDSELEMENT({guid()},$,$,$,{w},{opening})")
        fill_place = placement(place, at, (thickness - 100) / 2, sill)
        if kind == "window":
            filling = put(f"IFCWINDOW({guid()},$,'Window',$,$,{fill_place},{mapped(window_map)},$,1400.,1200.)")
        else:
            filling = put(f"IFCDOOR({guid()},$,'Door',$,$,{fill_place},{mapped(door_map)},$,2100.,900.)")
        put(f"IFCRELFILLSELEMENT({guid()},$,$,$,{opening},{filling})")
        contained[level].append(filling)
    return w


for level in range(2):
    front = [("door", 2500, 0, 900, 2100), ("window", 7000, 900, 1200, 1400)] if level == 0 else \
        [("window", 1000, 900, 1200, 1400), ("window", 7000, 900, 1200, 1400)]
    wall(level, "South", 0, 0, 1, 0, 12000, 300, front)
    wall(level, "East", 12000, 0, 0, 1, 9000, 300, [("window", 3500, 900, 1200, 1400)], gable=level == 1)
    wall(level, "North", 12000, 9000, -1, 0, 12000, 300,
         [("window", 1500, 900, 1200, 1400), ("window", 8500, 900, 1200, 1400)])
    wall(level, "West", 0, 9000, 0, -1, 9000, 300, [("window", 4300, 900, 1200, 1400)], gable=level == 1)
    wall(level, "Party", 6100, 300, 0, 1, 8400, 200)

# The slabs: the ground slab a rectangle, the upper one an outline with both stairs' openings as voids.
ground = put(f"IFCSLAB({guid()},$,'Ground Slab',$,$,{placement(storey_places[0], 0, 0, -300)},"
             f"{shape([extrude(rectangle(12000, 9000), 300)])},$,.FLOOR.)")
contained[0].append(ground)
outline = polyline([(0, 0), (12000, 0), (12000, 9000), (0, 9000)])
holes = [polyline([(x, 6000), (x + 1100, 6000), (x + 1100, 8600), (x, 8600)]) for x in (4600, 6300)]
upper_profile = put(f"IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'Floor',{outline},{refs(holes)})")
upper = put(f"IFCSLAB({guid()},$,'Upper Slab',$,$,{placement(storey_places[1], 0, 0, -250)},"
            f"{shape([extrude(upper_profile, 250)])},$,.FLOOR.)")
contained[1].append(upper)


# The stairs: faceted breps of their steps' outline (a saw-tooth side extruded across).
def stair(x):
    rise, run, steps, width = 2750 / 14, 2600 / 14, 14, 1100
    side = [(0, 0)]
    for k in range(steps):
        side += [(run * k, rise * (k + 1)), (run * (k + 1), rise * (k + 1))]
    side += [(run * steps, 0)]
    pts0 = [point(x, 6000 + s, h) for s, h in side]
    pts1 = [point(x + width, 6000 + s, h) for s, h in side]
    faces = []

    def face(loop):
        poly = put(f"IFCPOLYLOOP({refs(loop)})")
        bound = put(f"IFCFACEOUTERBOUND({poly},.T.)")
        faces.append(put(f"IFCFACE(({bound}))"))

    face(pts0)
    face(list(reversed(pts1)))
    n = len(side)
    for k in range(n):
        face([pts0[k], pts1[k], pts1[(k + 1) % n], pts0[(k + 1) % n]])
    shell = put(f"IFCCLOSEDSHELL({refs(faces)})")
    brep = put(f"IFCFACETEDBREP({shell})")
    s = put(f"IFCSTAIR({guid()},$,'Stair',$,$,{placement(storey_places[0], 0, 0, 0)},{shape([brep], 'Brep')},$,"
            f".STRAIGHT_RUN_STAIR.)")
    contained[0].append(s)


stair(4600)
stair(6300)

# The roof: two slabs sloped from the eaves (500 out) to the ridge along x over y = 4500.
roof_place = placement(storey_places[1], 0, 0, 3000)
slopes = []
for side, y0 in enumerate((-500, 9500)):
    run = 5000
    rise = run * 0.6
    length = (run ** 2 + rise ** 2) ** 0.5
    sign = 1 if side == 0 else -1
    at = put(f"IFCAXIS2PLACEMENT3D({point(-500, y0, -300)},{put(f'IFCDIRECTION((0.,{-sign * rise / length:.6f},{run / length:.6f}))')},{x_axis})")
    plate = extrude(rectangle(13000, length, 6500, sign * length / 2), 200, at)
    slab = put(f"IFCSLAB({guid()},$,'Roof Slab',$,$,{placement(roof_place, 0, 0, 0)},{shape([plate])},$,.ROOF.)")
    slopes.append(slab)
roof = put(f"IFCROOF({guid()},$,'Roof',$,$,{roof_place},$,$,.GABLE_ROOF.)")
put(f"IFCRELAGGREGATES({guid()},$,$,$,{roof},{refs(slopes)})")
contained[1].append(roof)

# A column (an extruded circle) and a beam (an extruded I-section) under the porch.
column_place = placement(storey_places[0], 2000, -1500, 0)
column_body = extrude(put(f"IFCCIRCLEPROFILEDEF(.AREA.,$,{put(f'IFCAXIS2PLACEMENT2D({point(0, 0)},$)')},120.)"), 2800)
contained[0].append(put(f"IFCCOLUMN({guid()},$,'Porch Column',$,$,{column_place},{shape([column_body])},$)"))
beam_place = placement(storey_places[0], 2000, -1500, 2800, x_axis, y_axis)
i_section = put(f"IFCISHAPEPROFILEDEF(.AREA.,$,{put(f'IFCAXIS2PLACEMENT2D({point(0, 0)},$)')},160.,300.,8.,12.,$)")
beam_body = extrude(i_section, 1500)
contained[0].append(put(f"IFCBEAM({guid()},$,'Porch Beam',$,$,{beam_place},{shape([beam_body])},$)"))

# A proxy known only by its bounding box, and a furnishing element without any shape.
box = put(f"IFCBOUNDINGBOX({point(0, 0, 0)},800.,600.,900.)")
contained[0].append(put(f"IFCBUILDINGELEMENTPROXY({guid()},$,'Boiler',$,$,{placement(storey_places[0], 11000, 8000, 0)},"
                        f"{shape([box], 'BoundingBox', 'Box')},$,$)"))
contained[0].append(put(f"IFCFURNISHINGELEMENT({guid()},$,'Table',$,$,{placement(storey_places[0], 3000, 4500, 0)},$,$)"))

for level in range(2):
    put(f"IFCRELCONTAINEDINSPATIALSTRUCTURE({guid()},$,$,$,{refs(contained[level])},{storeys[level]})")

print("ISO-10303-21;")
print("HEADER;")
print("FILE_DESCRIPTION(('ViewDefinition [CoordinationView_V2.0]'),'2;1');")
print("FILE_NAME('duplex_ifc2x3.ifc','2026-12-16T00:00:00',('Metrolis'),('Metrolis'),'','make_duplex.py','');")
print("FILE_SCHEMA(('IFC2X3'));")
print("ENDSEC;")
print("DATA;")
print("\n".join(lines))
print("ENDSEC;")
print("END-ISO-10303-21;")
