// The host object model over QGIS core, on small projects made here.

#include <qgscategorizedsymbolrenderer.h>
#include <qgscoordinatetransform.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgsgraduatedsymbolrenderer.h>
#include <qgslayertree.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgsmarkersymbol.h>
#include <qgsmarkersymbollayer.h>
#include <qgsrasterlayer.h>
#include <qgsrulebasedrenderer.h>
#include <qgssinglesymbolrenderer.h>

#include <QFile>
#include <cmath>
#include <functional>

#include "qgis/host/QgisInternal.h"
#include "tests/qgis/QgisFixture.h"

namespace qv::testing {
namespace {

using host::HostError;
using host::Point;

// One square with sides of 10. Later tests also borrow its WKT through rows[0] when the shape
// itself does not matter.
const LayerSpec kSquares{
    "Polygon", {"NAME:string"}, {{"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", {"a"}}}};

// The host map lists the top level of the layer tree from top to bottom. A group counts as one
// entry and its members are not listed, so five tree nodes give four entries here.
TEST_F(QgisProjectTest, TopLevelEntriesInOrderWithTheirRoles) {
    auto* inner = addVector("Inner", kSquares);
    addVector("Parcels", kSquares);
    addVector("Wells", {"Point", {"NAME:string"}, {{"POINT(1 2)", {"w"}}}}, "GeoJSON");
    QgsRasterLayer* raster = addGrid("Elevation");
    ASSERT_TRUE(raster->isValid());
    // A group on top, holding a layer that is never reached.
    QgsLayerTreeGroup* group = project().layerTreeRoot()->insertGroup(0, "Basemaps");
    QgsLayerTreeLayer* node = project().layerTreeRoot()->findLayer(inner);
    // The clone goes into the group before the old node is removed, because removeChildNode
    // deletes that node. In this order the layer has a place in the tree throughout.
    group->addChildNode(node->clone());
    project().layerTreeRoot()->removeChildNode(node);

    auto m = map();
    ASSERT_EQ(m->layerCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < m->layerCount(); ++i) {
        names.push_back(m->layer(i)->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Basemaps", "Parcels", "Wells", "Elevation"}));

    // Ids: the map layer's own, one per layer, none for a group.
    EXPECT_EQ(m->layer(0)->id(), "");
    EXPECT_EQ(m->layer(3)->id(), raster->id().toStdString());
    EXPECT_NE(m->layer(1)->id(), m->layer(2)->id());
    EXPECT_FALSE(m->layer(1)->id().empty());

    // A group answers null to each of these four views, so code that walks the map must test the
    // result before using it.
    auto groupLayer = m->layer(0);
    EXPECT_EQ(groupLayer->asFeatureLayer(), nullptr);
    EXPECT_EQ(groupLayer->asRasterLayer(), nullptr);
    EXPECT_EQ(groupLayer->asLayerFields(), nullptr);
    EXPECT_EQ(groupLayer->asRenderedFeatureLayer(), nullptr);
    EXPECT_DOUBLE_EQ(groupLayer->areaOfInterest().Width(), 10);  // its members' extent

    auto parcels = m->layer(1);
    ASSERT_NE(parcels->asFeatureLayer(), nullptr);
    EXPECT_EQ(parcels->asFeatureLayer()->featureClass()->shapeType(), host::ShapePolygon);
    EXPECT_EQ(parcels->asRasterLayer(), nullptr);
    EXPECT_NE(parcels->asRenderedFeatureLayer()->renderer(), nullptr);

    EXPECT_EQ(m->layer(2)->asFeatureLayer()->featureClass()->shapeType(), host::ShapePoint);

    auto elevation = m->layer(3);
    EXPECT_EQ(elevation->asFeatureLayer(), nullptr);
    ASSERT_NE(elevation->asRasterLayer(), nullptr);
    EXPECT_EQ(elevation->asRasterLayer()->dataFilePath(), path("Elevation.asc"));
    // The grid got its reference from the .prj file, and the host reports it by its Esri name, not
    // by its EPSG code.
    EXPECT_EQ(elevation->asSpatialDataset()->spatialReference()->name(), "WGS_1984_UTM_Zone_33N");

    // Valid indexes are 0 to 3. One past the end and a negative one both throw instead of
    // returning null.
    EXPECT_THROW(m->layer(4), HostError);
    EXPECT_THROW(m->layer(-1), HostError);
}

// Saves a project, deletes the data behind its layer and loads the project again. The entry keeps
// its name and its kind, but has no feature class and no fields, so being a feature layer does not
// mean that there is data to read.
TEST_F(QgisProjectTest, LayerWhoseDataIsGoneIsAFeatureLayerWithoutFeatureClass) {
    const std::string data = writeVector("Gone", kSquares, "GPKG");
    auto* layer = new QgsVectorLayer(QString::fromStdString(data), "Gone", "ogr");
    // Unlike in addVector, the project places the layer in the tree itself; the saved file then
    // holds the tree entry that the host lists after loading.
    project().addMapLayer(layer);
    const std::string file = path("broken.qgs");
    ASSERT_TRUE(project().write(QString::fromStdString(file)));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(data)));

    auto loaded = host::QgisApplication::load(file);
    auto m = loaded->document()->asMapDocument()->focusMap();
    ASSERT_EQ(m->layerCount(), 1);
    EXPECT_EQ(m->layer(0)->name(), "Gone");
    ASSERT_NE(m->layer(0)->asFeatureLayer(), nullptr);
    EXPECT_EQ(m->layer(0)->asFeatureLayer()->featureClass(), nullptr);
    EXPECT_EQ(m->layer(0)->asLayerFields(), nullptr);

    EXPECT_THROW(host::QgisApplication::load(path("missing.qgs")), HostError);
}

// Index 0 is the object id, index 1 the shape, and the attributes follow from index 2, so four
// attributes make six fields. Field positions and feature values share this numbering: POP is
// field 3 and value(3). The test runs on both formats because their object ids have different
// names.
TEST_F(QgisProjectTest, FieldListPutsObjectIdAndShapeBeforeTheAttributes) {
    const LayerSpec spec{"Point",
                         {"NAME:string", "POP:integer", "RATE:double", "SINCE:date"},
                         {{"POINT(1 1)", {"North", 1200, 2.5, QDate(2020, 5, 17)}},
                          {"POINT(2 2)", {"", QVariant(), QVariant(), QVariant()}}}};
    auto* gpkg = addVector("Packaged", spec, "GPKG");
    // The alias replaces the field name in displayName. Just the GeoPackage layer gets one, so
    // RATE in the other layer shows the case without an alias.
    gpkg->setFieldAlias(gpkg->fields().indexOf("RATE"), "Rate %");
    addVector("Plain", spec, "GeoJSON");

    struct Case {
        std::string layer;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"Packaged", {"fid", "Shape", "NAME", "POP", "Rate %", "SINCE"}},
                          Case{"Plain", {"FID", "Shape", "NAME", "POP", "RATE", "SINCE"}}}) {
        SCOPED_TRACE(c.layer);
        auto fields = layer(c.layer)->asLayerFields();
        ASSERT_EQ(fields->fieldCount(), 6);
        EXPECT_EQ(layer(c.layer)->asFeatureLayer()->featureClass()->fieldCount(), 6);
        std::vector<std::string> names;
        std::vector<bool> numeric;
        for (int i = 0; i < fields->fieldCount(); ++i) {
            names.push_back(fields->field(i).displayName);
            numeric.push_back(fields->field(i).numeric);
        }
        EXPECT_EQ(names, c.names);
        // The object id counts as numeric, and the shape and the date do not. Code that looks for
        // the first numeric field therefore meets the id before POP.
        EXPECT_EQ(numeric, (std::vector<bool>{true, false, false, true, true, false}));
        EXPECT_THROW(fields->field(6), HostError);

        auto rows = features(c.layer);
        ASSERT_EQ(rows.size(), 2u);
        // The id is a 64-bit integer in both formats and differs between the rows; its exact value
        // is checked for the GeoPackage alone.
        EXPECT_TRUE(std::holds_alternative<std::int64_t>(rows[0]->value(0)));
        EXPECT_NE(rows[0]->value(0), rows[1]->value(0));
        EXPECT_EQ(rows[0]->value(2), host::Value(std::string("North")));
        EXPECT_EQ(rows[0]->value(3), host::Value(std::int64_t{1200}));
        EXPECT_EQ(rows[0]->value(4), host::Value(2.5));
        // An empty text stays a text; a missing value is Null.
        EXPECT_EQ(rows[1]->value(2), host::Value(std::string()));
        EXPECT_TRUE(host::isNull(rows[1]->value(3)));
        EXPECT_TRUE(host::isNull(rows[1]->value(4)));
        EXPECT_THROW(rows[0]->value(6), HostError);
        EXPECT_THROW(rows[0]->value(-1), HostError);
    }
    // The GeoPackage's own key is the object id.
    EXPECT_EQ(features("Packaged")[0]->value(0), host::Value(std::int64_t{1}));
    host::DateTime since;
    since.year = 2020;
    since.month = 5;
    since.day = 17;
    // A date field has no time part, and the comparison below covers this flag as well as year,
    // month and day.
    since.hasTime = false;
    EXPECT_EQ(features("Packaged")[0]->value(5), host::Value(since));
}

// Single and multi lines share one code, as do single and multi polygons, while point and
// multipoint stay apart. Curved types take the code of their straight counterpart, and a layer
// without geometry gives 0.
TEST_F(QgisProjectTest, ShapeTypeCodes) {
    struct Case {
        std::string geometry;
        std::string wkt;
        int code;
    };
    const Case cases[] = {
        {"Point", "POINT(1 1)", host::ShapePoint},
        {"MultiPoint", "MULTIPOINT((1 1), (2 2))", host::ShapeMultipoint},
        {"LineString", "LINESTRING(0 0, 1 1)", host::ShapePolyline},
        {"MultiLineString", "MULTILINESTRING((0 0, 1 1), (2 2, 3 3))", host::ShapePolyline},
        {"CompoundCurve", "COMPOUNDCURVE(CIRCULARSTRING(0 0, 1 1, 2 0))", host::ShapePolyline},
        {"Polygon", "POLYGON((0 0, 1 0, 1 1, 0 0))", host::ShapePolygon},
        {"MultiPolygon", "MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)))", host::ShapePolygon},
        {"CurvePolygon", "CURVEPOLYGON(CIRCULARSTRING(0 0, 2 0, 0 0))", host::ShapePolygon},
        {"None", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        // The geometry type doubles as the layer name, which gives each case its own file and lets
        // layer() find it. The default GeoPackage driver is used, a format that can store curves.
        addVector(c.geometry, {c.geometry, {"NAME:string"}, {{c.wkt, {"x"}}}});
        EXPECT_EQ(layer(c.geometry)->asFeatureLayer()->featureClass()->shapeType(), c.code);
    }
}

// A readPart that appended would leave {99, 99} at the front of the list, and the comparisons
// below would fail.
std::vector<Point> partOf(const host::Geometry& shape, int part) {
    std::vector<Point> out{{99, 99}};  // replaced, not appended to
    shape.readPart(part, out);
    return out;
}

// Parts are numbered across the whole shape, not per polygon. The first polygon gives part 0 for
// its outer ring and part 1 for its hole, and the second polygon gives part 2, so two polygons
// have three parts.
TEST_F(QgisProjectTest, PartsAreRingsAndPathsInStoredOrder) {
    addVector("Areas", {"MultiPolygon",
                        {"NAME:string"},
                        {{"MULTIPOLYGON(((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 2 2)),"
                          "((20 0, 30 0, 30 10, 20 0)))",
                          {"two"}}}});
    addVector("Lines", {"MultiLineString",
                        {"NAME:string"},
                        {{"MULTILINESTRING((0 0, 5 5, 9 1), (20 20, 21 21))", {"river"}}}});
    addVector("Spots", {"MultiPoint", {"NAME:string"}, {{"MULTIPOINT((1 2), (3 4))", {"m"}}}});
    addVector("Spot", {"Point", {"NAME:string"}, {{"POINT(7 8)", {"p"}}}});

    auto area = features("Areas")[0]->shape();
    ASSERT_EQ(area->partCount(), 3);
    EXPECT_EQ(partOf(*area, 0), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_EQ(partOf(*area, 1), (std::vector<Point>{{2, 2}, {2, 4}, {4, 4}, {2, 2}}));
    EXPECT_EQ(partOf(*area, 2), (std::vector<Point>{{20, 0}, {30, 0}, {30, 10}, {20, 0}}));
    // The closing vertex is counted: a square has four corners and five vertices.
    EXPECT_EQ(area->vertexCount(0), 5);
    std::vector<Point> none;
    EXPECT_THROW(area->readPart(3, none), HostError);
    EXPECT_FALSE(area->asPoint());

    auto line = features("Lines")[0]->shape();
    ASSERT_EQ(line->partCount(), 2);
    EXPECT_EQ(partOf(*line, 0), (std::vector<Point>{{0, 0}, {5, 5}, {9, 1}}));
    EXPECT_EQ(partOf(*line, 1), (std::vector<Point>{{20, 20}, {21, 21}}));

    auto multi = features("Spots")[0]->shape();
    // A multipoint is not a point even though it is made of points: asPoint is empty, and each of
    // its points is a part.
    EXPECT_FALSE(multi->asPoint());
    EXPECT_EQ(multi->partCount(), 2);

    auto point = features("Spot")[0]->shape();
    EXPECT_EQ(point->asPoint(), (Point{7, 8}));
    // A single point has no parts, and asking for them throws. Callers must therefore try asPoint
    // before they loop over parts.
    EXPECT_THROW(point->partCount(), HostError);
}

// Features without a usable shape are still returned, so the three rows keep their places. A
// missing geometry may come back as null or as an empty shape, and a caller has to check for both
// before reading parts.
TEST_F(QgisProjectTest, MissingAndEmptyShapes) {
    addVector("Holes",
              {"Polygon",
               {"NAME:string"},
               {{"", {"none"}}, {"POLYGON EMPTY", {"empty"}}, {kSquares.rows[0].wkt, {"ok"}}}});
    auto rows = features("Holes");
    ASSERT_EQ(rows.size(), 3u);
    auto first = rows[0]->shape();
    EXPECT_TRUE(first == nullptr || first->isEmpty());
    ASSERT_NE(rows[1]->shape(), nullptr);
    EXPECT_TRUE(rows[1]->shape()->isEmpty());
    EXPECT_FALSE(rows[2]->shape()->isEmpty());
}

// The arc starts and ends at (0, 0) and passes through (20, 0), which makes a full circle with
// centre (10, 0) and radius 10. The host returns it as straight segments, and the vertices must
// lie on that circle.
TEST_F(QgisProjectTest, CurvesAreSegmentized) {
    addVector("Circle", {"CurvePolygon",
                         {"NAME:string"},
                         {{"CURVEPOLYGON(CIRCULARSTRING(0 0, 20 0, 0 0))", {"c"}}}});
    auto shape = features("Circle")[0]->shape();
    ASSERT_EQ(shape->partCount(), 1);
    const std::vector<Point> ring = partOf(*shape, 0);
    ASSERT_GT(ring.size(), 100u);  // one vertex per degree at most
    // Exact equality is meant: the ring must close on the very same coordinates, not just nearby.
    EXPECT_EQ(ring.front(), ring.back());
    for (const Point& p : ring) {
        EXPECT_NEAR(std::hypot(p.X - 10, p.Y), 10, 1e-9);
    }
}

// A centroid weighs area, and for a whole shape the holes are taken off. partCentroid looks at one
// ring alone, so the outer ring ignores its hole, and the hole has a centroid of its own.
TEST_F(QgisProjectTest, CentroidsOfAreasAndOfSingleRings) {
    addVector("Shapes",
              {"Polygon",
               {"NAME:string"},
               {{"POLYGON((0 0, 4 0, 4 1, 1 1, 1 4, 0 4, 0 0))", {"L"}},
                {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 4, 4 4, 4 1, 1 1))", {"holed"}}}});
    addVector("Paths", {"LineString", {"NAME:string"}, {{"LINESTRING(0 0, 1 1)", {"l"}}}});
    auto rows = features("Shapes");
    const auto l = rows[0]->shape()->centroid();
    ASSERT_TRUE(l);
    // The L is a 4 by 1 bar with its centre at x 2 and a 1 by 3 bar with its centre at x 0.5: (4 *
    // 2 + 3 * 0.5) / 7 = 9.5 / 7. The shape is symmetric, so Y is the same.
    EXPECT_NEAR(l->X, 9.5 / 7, 1e-12);
    EXPECT_NEAR(l->Y, 9.5 / 7, 1e-12);

    auto holed = rows[1]->shape();
    const auto whole = holed->centroid();
    // The square has area 100 and centre 5, the hole area 9 and centre 2.5. This leaves (500 -
    // 22.5) / 91, about 5.247, slightly away from the hole.
    EXPECT_NEAR(whole->X, (500 - 9 * 2.5) / 91, 1e-12);
    EXPECT_EQ(holed->partCentroid(0), (Point{5, 5}));
    EXPECT_EQ(holed->partCentroid(1), (Point{2.5, 2.5}));

    // A line has no area to weigh, so its centroid throws.
    EXPECT_THROW(features("Paths")[0]->shape()->centroid(), HostError);
}

// The names are out of alphabetical order and the points are identical, so "ebdac" can come just
// from the order of storing. Files written from separate searches can be matched by position
// because this order repeats.
TEST_F(QgisProjectTest, FeaturesInTheLayersOrderAtEverySearch) {
    LayerSpec spec{"Point", {"NAME:string"}, {}};
    for (const char* name : {"e", "b", "d", "a", "c"}) {
        spec.rows.push_back({"POINT(1 1)", {name}});
    }
    addVector("Order", spec);
    auto featureClass = layer("Order")->asFeatureLayer()->featureClass();
    EXPECT_EQ(featureClass->featureCount(), 5);
    for (int search = 0; search < 2; ++search) {
        std::string order;
        auto cursor = featureClass->search();
        while (auto feature = cursor->next()) {
            order += nameOf(feature->value(2));
        }
        EXPECT_EQ(order, "ebdac");
        // A finished cursor keeps answering null; a new pass over the features needs a new search.
        EXPECT_EQ(cursor->next(), nullptr);
    }
}

// Without an outline, so the fill colour is the one colour in the symbol. The caller owns the
// result and passes it on to a renderer.
QgsFillSymbol* fillOf(const QColor& color) {
    return QgsFillSymbol::createSimple({{"color", color.name()}, {"outline_style", "no"}});
}

Rgb rgb(int r, int g, int b) {
    return Rgb::fromComponents(r, g, b);
}

// The features share one square and differ in attributes, so a difference in colour can come just
// from the renderer. Each case lists the expected fill for the features a, b and z in that order.
TEST_F(QgisProjectTest, RendererGivesTheSymbolQgisDrawsAFeatureWith) {
    const LayerSpec spec{"Polygon",
                         {"CLASS:string", "VALUE:double"},
                         {{kSquares.rows[0].wkt, {"a", 5.0}},
                          {kSquares.rows[0].wkt, {"b", 50.0}},
                          {kSquares.rows[0].wkt, {"z", 70.0}}}};
    struct Case {
        std::string kind;
        // A factory and not a finished renderer, because setRenderer takes ownership of what it is
        // given.
        std::function<QgsFeatureRenderer*()> make;
        std::vector<std::optional<Rgb>> fills;  // nullopt: no symbol
    };
    const Case cases[] = {
        {"single",
         [] { return new QgsSingleSymbolRenderer(fillOf(Qt::red)); },
         {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)}},
        {"categorized",
         [] {
             // No category matches "z", and there is no fallback category, so that feature has no
             // symbol and callers must accept null.
             return new QgsCategorizedSymbolRenderer(
                 "CLASS", {QgsRendererCategory("a", fillOf(QColor(0, 128, 0)), "a"),
                           QgsRendererCategory("b", fillOf(QColor(0, 0, 255)), "b")});
         },
         {rgb(0, 128, 0), rgb(0, 0, 255), std::nullopt}},
        {"graduated",
         [] {
             // The value 5 falls in the first range, 50 and 70 in the second.
             return new QgsGraduatedSymbolRenderer(
                 "VALUE", {QgsRendererRange(0, 10, fillOf(QColor(255, 255, 0)), "low"),
                           QgsRendererRange(10, 100, fillOf(QColor(128, 0, 128)), "high")});
         },
         {rgb(255, 255, 0), rgb(128, 0, 128), rgb(128, 0, 128)}},
        {"rule-based",
         [] {
             // The root rule has no symbol and just holds the others. Feature b passes the filter
             // with 50; a fails on its value 5, and z fails on its class although 70 is above 40,
             // so both fall to the else rule.
             auto* root = new QgsRuleBasedRenderer::Rule(nullptr);
             root->appendChild(new QgsRuleBasedRenderer::Rule(
                 fillOf(QColor(0, 255, 255)), 0, 0, "\"VALUE\" > 40 AND \"CLASS\" <> 'z'"));
             auto* otherwise = new QgsRuleBasedRenderer::Rule(fillOf(QColor(255, 0, 255)));
             otherwise->setIsElse(true);
             root->appendChild(otherwise);
             return new QgsRuleBasedRenderer(root);
         },
         {rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 0, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        addVector(c.kind, spec)->setRenderer(c.make());
        auto renderer = layer(c.kind)->asRenderedFeatureLayer()->renderer();
        ASSERT_NE(renderer, nullptr);
        std::vector<std::optional<Rgb>> fills;
        for (const auto& feature : features(c.kind)) {
            auto symbol = renderer->symbolForFeature(*feature);
            // A null symbol is recorded as nullopt, which keeps the list in step with the
            // features.
            fills.push_back(symbol ? std::optional<Rgb>(symbol->asFillSymbol()->color())
                                   : std::nullopt);
        }
        EXPECT_EQ(fills, c.fills);
    }
}

// The host gives widths in points whatever unit the QGIS symbol uses. Colours come from the
// symbol's fill and its stroke separately, and a stroke with style "no" counts as no outline.
TEST_F(QgisProjectTest, SymbolsGiveColoursAndSizesInPoints) {
    // One inch is 72 points and 25.4 mm, so a millimetre is about 2.835 points.
    const double mm = 72.0 / 25.4;
    auto* areas = addVector("Areas", kSquares);
    auto* fill = QgsFillSymbol::createSimple(
        {{"color", "10,20,30"}, {"outline_color", "200,100,0"}, {"outline_width", "0.5"}});
    areas->setRenderer(new QgsSingleSymbolRenderer(fill));
    auto* bare = addVector("Bare", kSquares);
    bare->setRenderer(new QgsSingleSymbolRenderer(fillOf(Qt::white)));
    auto* towns = addVector("Towns", {"Point", {"NAME:string"}, {{"POINT(1 1)", {"t"}}}});
    towns->setRenderer(new QgsSingleSymbolRenderer(
        QgsMarkerSymbol::createSimple({{"color", "220,40,40"},
                                       {"outline_color", "0,0,255"},
                                       {"outline_width", "2"},
                                       {"outline_width_unit", "Pixel"}})));
    auto* dots = addVector("Dots", {"Point", {"NAME:string"}, {{"POINT(1 1)", {"t"}}}});
    dots->setRenderer(new QgsSingleSymbolRenderer(
        QgsMarkerSymbol::createSimple({{"color", "1,2,3"}, {"outline_style", "no"}})));

    // Takes the symbol of the layer's first feature; these layers hold one feature and use a
    // single-symbol renderer.
    auto symbolOf = [&](const std::string& name) {
        return layer(name)->asRenderedFeatureLayer()->renderer()->symbolForFeature(
            *features(name)[0]);
    };
    auto areaSymbol = symbolOf("Areas");
    EXPECT_EQ(areaSymbol->asLineSymbol(), nullptr);
    EXPECT_EQ(areaSymbol->asMarkerSymbol(), nullptr);
    auto areaFill = areaSymbol->asFillSymbol();
    // 10, 20, 30 are 0x0A, 0x14, 0x1E, and blue stands in the highest of the three bytes.
    EXPECT_EQ(areaFill->color().packed, 0x1E140Au);  // red in the lowest byte
    ASSERT_NE(areaFill->outline(), nullptr);
    EXPECT_EQ(areaFill->outline()->color(), rgb(200, 100, 0));
    EXPECT_NEAR(areaFill->outline()->width(), 0.5 * mm, 1e-12);
    EXPECT_EQ(symbolOf("Bare")->asFillSymbol()->outline(), nullptr);

    auto marker = symbolOf("Towns")->asMarkerSymbol();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->color(), rgb(220, 40, 40));
    EXPECT_TRUE(marker->isOutlined());
    EXPECT_EQ(marker->outlineColor(), rgb(0, 0, 255));
    // Two pixels at 96 per inch are 2 * 72 / 96 = 1.5 points.
    EXPECT_DOUBLE_EQ(marker->outlineSize(), 1.5);
    EXPECT_FALSE(symbolOf("Dots")->asMarkerSymbol()->isOutlined());

    struct Unit {
        QgsUnitTypes::RenderUnit unit;
        double points;
    };
    // The line width stays at the number 2 while its unit changes: 2 mm are about 5.67 points, 2
    // pixels 1.5, and 2 inches 144.
    for (const Unit& u :
         {Unit{QgsUnitTypes::RenderMillimeters, 2 * mm}, Unit{QgsUnitTypes::RenderPixels, 1.5},
          Unit{QgsUnitTypes::RenderPoints, 2}, Unit{QgsUnitTypes::RenderInches, 144}}) {
        SCOPED_TRACE(QgsUnitTypes::encodeUnit(u.unit).toStdString());
        const std::string name = "Line" + QgsUnitTypes::encodeUnit(u.unit).toStdString();
        auto* roads =
            addVector(name, {"LineString", {"NAME:string"}, {{"LINESTRING(0 0, 1 1)", {"r"}}}});
        auto* line = QgsLineSymbol::createSimple({{"line_color", "5,6,7"}, {"line_width", "2"}});
        line->setWidthUnit(u.unit);
        roads->setRenderer(new QgsSingleSymbolRenderer(line));
        auto lineSymbol = symbolOf(name)->asLineSymbol();
        ASSERT_NE(lineSymbol, nullptr);
        EXPECT_EQ(lineSymbol->color(), rgb(5, 6, 7));
        EXPECT_NEAR(lineSymbol->width(), u.points, 1e-12);
    }
}

// Uses no project, just the running QGIS with its coordinate system database. Geographic
// references carry the GCS_ prefix, projected ones do not, and an invalid reference gives
// "Unknown" instead of an empty name.
TEST(QgisSpatialReferenceNames, AsTheOriginalHostNamedThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:4326", "GCS_WGS_1984"},
        {"EPSG:32633", "WGS_1984_UTM_Zone_33N"},
        {"EPSG:26917", "NAD_1983_UTM_Zone_17N"},
        {"EPSG:3857", "WGS_1984_Web_Mercator_Auxiliary_Sphere"},
        {"EPSG:4258", "GCS_ETRS_1989"},
        {"EPSG:2056", "CH1903+_LV95"},
        {"", "Unknown"},
    };
    for (const auto& [authid, name] : cases) {
        EXPECT_EQ(host::QgisSpatialReference::hostName(QgsCoordinateReferenceSystem(authid)), name)
            << authid;
    }
}

// A layer without a reference does not borrow the one of the map: the grid is unknown while the
// map still reports UTM. Once the project loses its reference, the map is unknown too.
TEST_F(QgisProjectTest, UndefinedReferencesAreUnknown) {
    addGrid("Plain", "");
    EXPECT_EQ(layer("Plain")->asSpatialDataset()->spatialReference()->name(), "Unknown");
    EXPECT_EQ(map()->spatialReference()->name(), "WGS_1984_UTM_Zone_33N");
    project().setCrs(QgsCoordinateReferenceSystem());
    EXPECT_EQ(map()->spatialReference()->name(), "Unknown");
}

// Local already uses the reference of the map, so its bounds are compared exactly. Wgs has to be
// transformed, and its box must hold the transformed corner points.
TEST_F(QgisProjectTest, AreaOfInterestIsTheExtentInTheMapsReference) {
    addVector("Local", {"Point",
                        {"N:string"},
                        {{"POINT(500000 5300000)", {"a"}}, {"POINT(501000 5302000)", {"b"}}}});
    addVector(
        "Wgs",
        {"Point", {"N:string"}, {{"POINT(14 47)", {"a"}}, {"POINT(16 48)", {"b"}}}, "EPSG:4326"});
    addVector("Nothing", {"Point", {"N:string"}, {}});

    const host::Envelope local = layer("Local")->areaOfInterest();
    EXPECT_EQ(local.XMin, 500000);
    EXPECT_EQ(local.YMax, 5302000);

    QgsCoordinateTransform toUtm(QgsCoordinateReferenceSystem("EPSG:4326"), project().crs(),
                                 project().transformContext());
    const host::Envelope wgs = layer("Wgs")->areaOfInterest();
    for (const QgsPointXY& corner : {QgsPointXY(14, 47), QgsPointXY(16, 48)}) {
        const QgsPointXY p = toUtm.transform(corner);
        EXPECT_GE(p.x(), wgs.XMin - 1e-6);
        EXPECT_LE(p.x(), wgs.XMax + 1e-6);
        EXPECT_GE(p.y(), wgs.YMin - 1e-6);
        EXPECT_LE(p.y(), wgs.YMax + 1e-6);
    }
    // Two degrees of longitude at 47 degrees north are roughly 152 km, so 200 km leaves room for
    // the box to grow a little in the transformation.
    EXPECT_LT(wgs.Width(), 200000);  // metres, not degrees, and not a runaway box

    // A layer without features gives a box of size zero, so callers that divide by the width or
    // height need to look for this case.
    const host::Envelope none = layer("Nothing")->areaOfInterest();
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
}

// Projects 51 points along a line from (13, 46) to (17, 48), once as a batch and once point by
// point. The results must be identical to the last bit, hence no tolerance.
TEST_F(QgisProjectTest, ProjectionInOneCallGivesWhatEachPointGives) {
    addVector("Wgs", {"Point", {"N:string"}, {{"POINT(15 0)", {"a"}}}, "EPSG:4326"});
    auto source = layer("Wgs")->asSpatialDataset()->spatialReference();
    auto target = map()->spatialReference();

    std::vector<Point> ring;
    for (int i = 0; i <= 50; ++i) {
        ring.push_back({13 + 0.08 * i, 46 + 0.04 * i});
    }
    // A copy, because project overwrites the points it is given and the loop below still needs the
    // degrees.
    std::vector<Point> batch = ring;
    source->project(*target, batch);
    QgsCoordinateTransform single(QgsCoordinateReferenceSystem("EPSG:4326"), project().crs(),
                                  project().transformContext());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const QgsPointXY p = single.transform(QgsPointXY(ring[i].X, ring[i].Y));
        EXPECT_EQ(batch[i], (Point{p.x(), p.y()})) << i;
    }

    // Longitude 15 is the central meridian of UTM zone 33, where the easting is 500000, and the
    // equator has northing 0.
    std::vector<Point> meridian{{15, 0}};
    source->project(*target, meridian);
    EXPECT_NEAR(meridian[0].X, 500000, 1e-6);
    EXPECT_NEAR(meridian[0].Y, 0, 1e-6);

    // Latitude 95 does not exist, so the whole call throws. The first point could be projected,
    // yet it must keep its degrees: a caller that catches the error still holds its input
    // unchanged.
    std::vector<Point> impossible{{15, 45}, {0, 95}};
    EXPECT_THROW(source->project(*target, impossible), HostError);
    EXPECT_EQ(impossible[0], (Point{15, 45}));  // nothing half-done
}

// Host objects can outlive the QGIS objects they stand for. Using them afterwards must end in a
// HostError that callers can catch, not in an access to deleted memory.
TEST_F(QgisProjectTest, RemovedLayersAndClosedProjectsFailAsHostErrors) {
    auto* layerInProject = addVector("Soon gone", kSquares);
    auto held = layer("Soon gone");
    // Both host objects are fetched while the layer exists; removeMapLayer then deletes the layer
    // behind them.
    auto featureClass = held->asFeatureLayer()->featureClass();
    project().removeMapLayer(layerInProject);
    EXPECT_THROW(held->name(), HostError);
    EXPECT_THROW(held->areaOfInterest(), HostError);
    EXPECT_THROW(featureClass->search(), HostError);

    auto live = std::make_unique<QgsProject>();
    // Given a plain pointer, the application does not own the project, so `live` can destroy it
    // while `borrowed` and `document` still exist.
    host::QgisApplication borrowed(live.get());
    auto document = borrowed.document();
    live.reset();
    EXPECT_THROW(document->asMapDocument()->focusMap(), HostError);
}

}  // namespace
}  // namespace qv::testing
