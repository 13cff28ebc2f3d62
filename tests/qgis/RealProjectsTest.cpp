// What real QGIS projects hold and the original host never gave: attribute names that collide
// with the object id, the shape or each other, custom spatial references, scale-limited and
// disabled symbols, rasters that are services or gone, list, map and date values.

#include <qgsellipsesymbollayer.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgsmarkersymbol.h>
#include <qgsmarkersymbollayer.h>
#include <qgsrasterlayer.h>
#include <qgsrulebasedrenderer.h>
#include <qgssinglesymbolrenderer.h>

#include <QFile>
#include <QProcess>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/ConverterContext.h"
#include "core/Export.h"
#include "core/Inventory.h"
#include "core/NumberText.h"
#include "qgis/host/QgisInternal.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestDesktop.h"

namespace qv::testing {
namespace {

class RealProjectsTest : public QgisProjectTest {
protected:
    // The lines of b0.xml that the attribute writer gives for one group of `fields`.
    std::vector<std::string> attributeLines(const std::string& layerName,
                                            const std::vector<std::string>& fields) {
        ConverterContext context(test::makeTestDesktop());
        context.vars.FocusMap = map();
        context.vars.BaseLayer.LayerName = layerName;
        context.vars.BaseLayer.AttributeGroups = {{"G", fields}};
        context.vars.ProjectOptions.ProjectFolder = path("out-" + layerName + "/");
        QDir().mkpath(QString::fromStdString(path("out-" + layerName)));
        WriteAttributeGroupsXml(chosen(context));
        return test::outputFileLines(path("out-" + layerName + "/b0.xml"));
    }

    // Names come in field order, starting with the object id and the shape. Callers that want just
    // the attributes must skip these first two.
    std::vector<std::string> displayNames(const std::string& layerName) {
        auto fields = layer(layerName)->asLayerFields();
        std::vector<std::string> names;
        for (int i = 0; i < fields->fieldCount(); ++i) {
            names.push_back(fields->field(i).displayName);
        }
        return names;
    }

    // Asks the renderer for the symbol of the first feature, so the layer needs at least one. The
    // result is null when the renderer gives no symbol or the symbol is not a marker.
    std::shared_ptr<host::MarkerSymbol> markerOf(const std::string& name) {
        auto symbol =
            layer(name)->asRenderedFeatureLayer()->renderer()->symbolForFeature(*features(name)[0]);
        return symbol ? symbol->asMarkerSymbol() : nullptr;
    }
};

// The field is looked up by its real name, not by an alias set earlier, so the order of calls on
// one layer does not matter.
void setAlias(QgsVectorLayer* layer, const char* field, const char* alias) {
    layer->setFieldAlias(layer->fields().indexOf(field), alias);
}

TEST_F(RealProjectsTest, EveryOfferedFieldYieldsItsOwnValues) {
    // GeoJSON has no key: the object id is the feature id, and an attribute is named FID.
    auto* parcels = addVector(
        "Parcels",
        {"Point",
         {"FID:integer", "Shape:double", "POP:integer", "POP2021:integer", "A:integer",
          "B:integer"},
         {{"POINT(1 1)", {1001, 0.5, 10, 11, 1, 3}}, {"POINT(2 2)", {1002, 1.5, 20, 21, 2, 4}}}},
        "GeoJSON");
    setAlias(parcels, "POP", "POP");  // an alias that is the field's own name
    setAlias(parcels, "POP2021", "POP");
    setAlias(parcels, "A", "Rate");
    setAlias(parcels, "B", "Rate");
    // A GeoPackage's key is the object id "fid"; an alias takes that name.
    auto* lots = addVector(
        "Lots",
        {"Point", {"Shape:double", "CODE:integer", "NAME:integer"}, {{"POINT(1 1)", {2.5, 7, 8}}}});
    setAlias(lots, "CODE", "fid");
    setAlias(lots, "NAME", "Shape");

    struct Case {
        std::string layer;
        std::vector<std::string> names;
        std::vector<std::string> values;  // the b0.xml line of each offered field, in order
    };
    const Case cases[] = {
        {"Parcels",
         {"FID_1", "Shape_1", "FID", "Shape", "POP", "POP (POP2021)", "Rate (A)", "Rate (B)"},
         {"1001,1002", "0.5,1.5", "10,20", "11,21", "1,2", "3,4"}},
        {"Lots", {"fid_1", "Shape_1", "Shape", "fid", "Shape (NAME)"}, {"2.5", "7", "8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const std::vector<std::string> names = displayNames(c.layer);
        EXPECT_EQ(names, c.names);
        const std::vector<std::string> offered(names.begin() + 2, names.end());
        std::vector<std::string> expected{"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>",
                                          "<vs>"};
        for (std::size_t i = 0; i < offered.size(); ++i) {
            std::string name = offered[i];
            expected.push_back("<v><name>" + name + "</name><values>" + c.values.at(i) +
                               "</values></v>");
        }
        expected.push_back("</vs>");
        EXPECT_EQ(attributeLines(c.layer, offered), expected);
    }
}

// A value search should fetch no geometry, even when the shape column itself is asked for. The
// polygons are real, so a geometry that was read anyway would be noticed.
TEST_F(RealProjectsTest, ValueSearchesReadNoShapeAndTheAskedValues) {
    addVector("Lots", {"Polygon",
                       {"NAME:string", "POP:integer"},
                       {{"POLYGON((0 0, 1 0, 1 1, 0 0))", {"North", 12}},
                        {"POLYGON((0 0, 2 0, 2 2, 0 0))", {"South", 34}}}});
    auto featureClass = layer("Lots")->asFeatureLayer()->featureClass();
    // Positions count the key as 0 and the shape as 1, so NAME is 2 and POP is 3. Integers are
    // written as std::int64_t to match the type of the values read.
    const struct {
        int position;
        std::vector<host::Value> values;
    } cases[] = {
        {0, {std::int64_t{1}, std::int64_t{2}}},  // the GeoPackage's key
        {3, {std::int64_t{12}, std::int64_t{34}}},
        {1, {host::Value{}, host::Value{}}},  // the shape has no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const int wanted[] = {c.position};
        auto cursor = featureClass->searchValues(wanted);
        std::vector<host::Value> values;
        while (auto feature = cursor->next()) {
            // Goes below the host interface to the QGIS feature, since that is where one can see
            // whether a geometry was loaded. The cast holds because the cursor comes from a layer
            // of the QGIS host.
            const auto& qgis = static_cast<const host::QgisFeature&>(*feature).feature();
            EXPECT_FALSE(qgis.hasGeometry());
            // The value is asked for by its position in the layer, not by its place in `wanted`:
            // POP is still 3 although it is the sole field searched.
            values.push_back(feature->value(c.position));
        }
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(RealProjectsTest, SpatialReferencesKeepTheirNamesAndTheHostTellsSystemsApart) {
    const std::string tm13 =
        "+proj=tmerc +lat_0=0 +lon_0=13.3 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m +no_defs";
    const std::string tm7 =
        "+proj=tmerc +lat_0=0 +lon_0=7.1 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m +no_defs";
    const LayerSpec point{"Point", {"N:string"}, {{"POINT(500000 5000000)", {"a"}}}};
    for (const auto& [name, crs] :
         std::vector<std::pair<std::string, std::string>>{{"Utm", "EPSG:32633"},
                                                          {"Utm again", "EPSG:32633"},
                                                          {"Tm13", tm13},
                                                          {"Tm13 again", tm13},
                                                          {"Tm7", tm7},
                                                          {"Wgs", "EPSG:4326"},
                                                          {"Michigan", "EPSG:6966"},
                                                          {"Michigan 6200", "EPSG:6200"}}) {
        LayerSpec spec = point;
        spec.crs = crs;
        addVector(name, spec);
    }
    auto refOf = [&](const std::string& name) {
        return layer(name)->asSpatialDataset()->spatialReference();
    };
    auto crsOf = [&](const std::string& name) {
        return project().mapLayersByName(QString::fromStdString(name)).front()->crs();
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"Utm", "Utm again"},
        {"Tm13", "Tm13 again"},
        {"Tm13", "Tm7"},
        {"Utm", "Tm13"},
        {"Tm7", "Wgs"},
        {"Utm", "Wgs"},
        {"Michigan", "Michigan 6200"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        const auto refA = refOf(a);
        const auto refB = refOf(b);
        EXPECT_NE(refA->name(), "Unknown");
        // The same system, by QGIS's own transform, is the same for the host; equal systems
        // share a name, different ones may too.
        const QgsCoordinateTransform transform(crsOf(a), crsOf(b), project().transformContext());
        const QgsPointXY moved = transform.transform(QgsPointXY(468661, 24042));
        const bool same = std::abs(moved.x() - 468661) < 1e-6 && std::abs(moved.y() - 24042) < 1e-6;
        EXPECT_EQ(refA->isSameSystem(*refB), same);
        EXPECT_EQ(refB->isSameSystem(*refA), same);
        if (same) {
            EXPECT_EQ(refA->name(), refB->name());
        }
    }
    // Registered systems keep their ESRI names, shared or not; a system without a name gets
    // one of its own.
    EXPECT_EQ(refOf("Utm")->name(), "WGS_1984_UTM_Zone_33N");
    EXPECT_EQ(refOf("Michigan")->name(), "NAD27_Michigan_North");
    EXPECT_EQ(refOf("Michigan 6200")->name(), "NAD27_Michigan_North");
    EXPECT_NE(refOf("Tm13")->name(), refOf("Tm7")->name());
    EXPECT_FALSE(refOf("Utm")->isSameSystem(*fake::sr("WGS_1984_UTM_Zone_33N")));

    project().mapLayersByName("Tm7").front()->setCrs(QgsCoordinateReferenceSystem());
    EXPECT_EQ(refOf("Tm7")->name(), "Unknown");
}

// The caller gets a new symbol and must hand it to an owner, such as a rule or a renderer.
QgsFillSymbol* fillOf(const QColor& color) {
    return QgsFillSymbol::createSimple({{"color", color.name()}, {"outline_style", "no"}});
}

Rgb rgb(int r, int g, int b) {
    return Rgb::fromComponents(r, g, b);
}

// Symbols are asked for without a map scale, so a rule's scale range must not hide its symbol. A
// disabled symbol layer, in contrast, must count neither for the fill nor for the outline.
TEST_F(RealProjectsTest, ScaleLimitedRulesAndDisabledSymbolLayersAreReadAsQgisDrawsThem) {
    const LayerSpec square{
        "Polygon", {"NAME:string"}, {{"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", {"a"}}}};
    auto* ruled = addVector("Ruled", square);
    // The root rule has no symbol and just holds its children. The renderer takes ownership of it,
    // and with it of the child rule and its fill.
    auto* root = new QgsRuleBasedRenderer::Rule(nullptr);
    // Drawn only between 1:1,000 and 1:100,000.
    root->appendChild(new QgsRuleBasedRenderer::Rule(fillOf(QColor(0, 128, 0)), 1000, 100000));
    ruled->setRenderer(new QgsRuleBasedRenderer(root));

    auto* layered = addVector("Layered", square);
    // Blue and without a stroke, and first in the symbol: code that took the first layer without
    // checking whether it is enabled would report a blue fill and no outline.
    auto* hidden = new QgsSimpleFillSymbolLayer(QColor(0, 0, 255));
    hidden->setStrokeStyle(Qt::NoPen);
    hidden->setEnabled(false);
    // The width of 2 counts as millimetres until the unit is set to points on the next line. Left
    // as it was, it would read as about 5.67 points (2 / 25.4 * 72).
    auto* shown = new QgsSimpleFillSymbolLayer(QColor(255, 200, 0), Qt::SolidPattern,
                                               QColor(10, 20, 30), Qt::SolidLine, 2);
    shown->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
    layered->setRenderer(new QgsSingleSymbolRenderer(new QgsFillSymbol({hidden, shown})));

    auto fillOfLayer = [&](const std::string& name) {
        auto symbol =
            layer(name)->asRenderedFeatureLayer()->renderer()->symbolForFeature(*features(name)[0]);
        return symbol ? symbol->asFillSymbol() : nullptr;
    };
    // A null here would mean that the rule was dropped because of its scale range.
    ASSERT_NE(fillOfLayer("Ruled"), nullptr);
    EXPECT_EQ(fillOfLayer("Ruled")->color(), rgb(0, 128, 0));
    auto fill = fillOfLayer("Layered");
    EXPECT_EQ(fill->color(), rgb(255, 200, 0));
    ASSERT_NE(fill->outline(), nullptr);
    EXPECT_EQ(fill->outline()->color(), rgb(10, 20, 30));
    EXPECT_DOUBLE_EQ(fill->outline()->width(), 2);
}

// Each kind of marker keeps its stroke in a different place, so each is built with the same blue
// stroke of 1.5 points and must report the same outline.
TEST_F(RealProjectsTest, EveryMarkerKindThatDrawsAStrokeIsOutlined) {
    const QColor stroke(0, 0, 255);
    // The width stays 1.5 in both variants, so the pen style alone decides whether there is an
    // outline.
    auto simple = [&](bool drawn) {
        auto* layer = new QgsSimpleMarkerSymbolLayer();
        layer->setStrokeColor(stroke);
        layer->setStrokeWidth(1.5);
        layer->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
        layer->setStrokeStyle(drawn ? Qt::SolidLine : Qt::NoPen);
        return layer;
    };
    auto ellipse = [&](bool drawn) {
        auto* layer = new QgsEllipseSymbolLayer();
        layer->setStrokeColor(stroke);
        layer->setStrokeWidth(1.5);
        layer->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
        layer->setStrokeStyle(drawn ? Qt::SolidLine : Qt::NoPen);
        return layer;
    };
    // Here the width switches the stroke: 0 stands for none, while the colour stays set and must
    // not count as an outline by itself.
    auto font = [&](double width) {
        auto* layer = new QgsFontMarkerSymbolLayer(QStringLiteral("Sans"), QStringLiteral("A"));
        layer->setStrokeColor(stroke);
        layer->setStrokeWidth(width);
        layer->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
        return layer;
    };
    // The SVG file does not exist. The stroke has to be read from the settings of the symbol
    // layer, not from the picture.
    auto svg = [&](double width) {
        auto* layer = new QgsSvgMarkerSymbolLayer(QStringLiteral("/nowhere/pin.svg"));
        layer->setStrokeColor(stroke);
        layer->setStrokeWidth(width);
        layer->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
        return layer;
    };
    // The stroke belongs to the fill symbol inside the marker, not to the marker layer. The fill
    // colour differs from the stroke, so mixing up the two is noticed.
    auto filled = [&] {
        auto* layer = new QgsFilledMarkerSymbolLayer();
        auto* outline = new QgsSimpleFillSymbolLayer(QColor(9, 9, 9), Qt::SolidPattern, stroke,
                                                     Qt::SolidLine, 1.5);
        outline->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
        layer->setSubSymbol(new QgsFillSymbol({outline}));
        return layer;
    };
    // `layers` is a function, so symbol layers are created when their case runs and go straight to
    // the marker symbol that owns them.
    struct Case {
        std::string kind;
        std::function<QgsSymbolLayerList()> layers;
        bool outlined;
    };
    const Case cases[] = {
        {"simple", [&] { return QgsSymbolLayerList{simple(true)}; }, true},
        {"simple without stroke", [&] { return QgsSymbolLayerList{simple(false)}; }, false},
        {"ellipse", [&] { return QgsSymbolLayerList{ellipse(true)}; }, true},
        {"ellipse without stroke", [&] { return QgsSymbolLayerList{ellipse(false)}; }, false},
        {"font", [&] { return QgsSymbolLayerList{font(1.5)}; }, true},
        {"font without stroke", [&] { return QgsSymbolLayerList{font(0)}; }, false},
        {"svg", [&] { return QgsSymbolLayerList{svg(1.5)}; }, true},
        {"filled", [&] { return QgsSymbolLayerList{filled()}; }, true},
        {"raster", [] { return QgsSymbolLayerList{new QgsRasterMarkerSymbolLayer()}; }, false},
        {"disabled stroke first",
         [&] {
             // The disabled layer has a stroke and the enabled one has none. The answer must be
             // false, as the first layer is not drawn.
             QgsSymbolLayer* first = simple(true);
             first->setEnabled(false);
             return QgsSymbolLayerList{first, font(0)};
         },
         false},
    };
    const LayerSpec spot{"Point", {"N:string"}, {{"POINT(1 1)", {"a"}}}};
    // The kind serves as layer name too, so it has to be unique for markerOf to find the right
    // layer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        addVector(c.kind, spot)
            ->setRenderer(new QgsSingleSymbolRenderer(new QgsMarkerSymbol(c.layers())));
        auto marker = markerOf(c.kind);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->isOutlined(), c.outlined);
        // Without an outline, its colour and size are left unchecked.
        if (c.outlined) {
            EXPECT_EQ(marker->outlineColor(), rgb(0, 0, 255));
            EXPECT_DOUBLE_EQ(marker->outlineSize(), 1.5);
        }
    }
}

// Covers a local grid, a grid whose file has vanished and a tile service. The last two must stay
// in the map as layers but not be offered as rasters.
TEST_F(RealProjectsTest, OnlyValidRastersOfReadableLocalFilesAreRasterLayers) {
    for (const char* name : {"Elevation", "Gone"}) {
        ASSERT_TRUE(addGrid(name)->isValid());
    }
    // The codes %7B and %7D are the encoded braces around z, x and y, the placeholders of a tile
    // address.
    auto* tiles = new QgsRasterLayer(
        "type=xyz&url=https://tile.example.org/%7Bz%7D/%7Bx%7D/%7By%7D.png&zmax=19&zmin=0", "Tiles",
        "wms");
    ASSERT_TRUE(tiles->isValid());  // valid offline
    project().addMapLayer(tiles);
    // The order matters: the project is saved while both grids exist, and Gone.asc is removed
    // before loading, so the loaded project refers to a missing file.
    const std::string file = path("rasters.qgs");
    ASSERT_TRUE(project().write(QString::fromStdString(file)));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("Gone.asc"))));

    auto loaded = host::QgisApplication::load(file);
    auto loadedMap = loaded->document()->asMapDocument()->focusMap();
    // Layers that cannot be used still count, so the positions in the map stay those of the
    // project.
    ASSERT_EQ(loadedMap->layerCount(), 3);
    std::map<std::string, bool> isRaster;
    for (int i = 0; i < loadedMap->layerCount(); ++i) {
        auto entry = loadedMap->layer(i);
        isRaster[entry->name()] = entry->asRasterLayer() != nullptr;
        EXPECT_EQ(entry->asFeatureLayer(), nullptr);
    }
    EXPECT_EQ(isRaster, (std::map<std::string, bool>{
                            {"Elevation", true}, {"Gone", false}, {"Tiles", false}}));
    // The list offered to the user must follow the same rule as asRasterLayer.
    EXPECT_EQ(layerNamesOfKind(*loadedMap, LayerKind::Raster),
              std::vector<std::string>{"Elevation"});
}

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is returned. That lets the call be used directly as an argument.
std::string writeText(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// The same values are read twice, from GeoJSON and from a GeoPackage, because the two formats may
// deliver lists and objects as different types. The text must be the same for both.
TEST_F(RealProjectsTest, ListMapAndDateValuesKeepTheirContentInText) {
    const std::string geojson = writeText(path("values.geojson"), R"({"type": "FeatureCollection",
      "features": [{"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 1]},
        "properties": {"ints": [1001, 1002], "reals": [1.5, -2.25], "names": ["a", "b"],
                       "object": {"k": [1, 2], "s": "x"}, "mixed": [1, "a", {"b": 2}],
                       "born": "1999-12-31",
                       "seen": "2099-12-31T10:20:30"}}]})");
    auto* json = new QgsVectorLayer(QString::fromStdString(geojson), "Json", "ogr");
    ASSERT_TRUE(json->isValid());
    project().addMapLayer(json);
    // JSON columns of a GeoPackage (QGIS's own writer takes no object field).
    ASSERT_EQ(QProcess::execute("ogr2ogr", {"-f", "GPKG", "-select", "object,mixed,born,seen",
                                            QString::fromStdString(path("v.gpkg")),
                                            QString::fromStdString(geojson)}),
              0);
    auto* package = new QgsVectorLayer(QString::fromStdString(path("v.gpkg")), "Package", "ogr");
    ASSERT_TRUE(package->isValid());
    project().addMapLayer(package);

    // The outer list loses its brackets and its strings lose their quotes, so [1, "a", {"b": 2}]
    // becomes 1,a,{"b":2}. An object stays compact JSON, including the list within it. These are
    // the four columns selected for the GeoPackage.
    const std::map<std::string, std::string> packaged{
        {"object", R"({"k":[1,2],"s":"x"})"},
        {"mixed", R"(1,a,{"b":2})"},
        {"born", "12/31/1999"},  // the C locale's order, with the century
        {"seen", "12/31/2099 10:20:30"},
    };
    // The GeoJSON layer has the plain lists as well: [1.5, -2.25] is expected as "1.5,-2.25".
    std::map<std::string, std::string> all = packaged;
    all.insert({{"ints", "1001,1002"}, {"reals", "1.5,-2.25"}, {"names", "a,b"}});
    for (const auto& [name, expected] : {std::pair{"Json", all}, std::pair{"Package", packaged}}) {
        SCOPED_TRACE(name);
        auto fields = layer(name)->asLayerFields();
        const auto feature = features(name).at(0);
        std::map<std::string, std::string> texts;
        // Starts at 2 to pass over the object id and the shape.
        for (int i = 2; i < fields->fieldCount(); ++i) {
            texts[fields->field(i).displayName] = RegionalText(feature->value(i));
        }
        // Comparing whole maps also catches a field that is missing or one too many, not just a
        // wrong text.
        EXPECT_EQ(texts, expected);
    }
}

}  // namespace
}  // namespace qv::testing
