#include <gtest/gtest.h>

#include "core/ArcGISVariables.h"
#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "platform/desktop/HeadlessDesktop.h"
#include "tests/support/FakeHost.h"

namespace qv {
namespace {

// Puts one record into each list that ClearPageRecords must empty and gives a value to the fields
// that must survive. A value added here needs a matching check in the test below to have an
// effect.
ArcGISVariables filledState() {
    ArcGISVariables v;
    v.BaseLayer.LayerName = "Districts";
    v.BaseLayer.RegionCount = 12;
    v.BaseLayer.NameField = "NAME";
    v.BaseLayer.UrlField = "-not defined-";
    v.BaseLayer.Opacity = "0.7";
    v.BaseLayer.FillColor = Rgb{0x112233};
    v.BaseLayer.BorderColor = Rgb{0x445566};
    v.BaseLayer.LineWidth = 1.5f;
    v.BaseLayer.LayerSymbol = fake::fillSymbol(Rgb{1});
    v.BaseLayer.AttributeGroups.push_back({" 1", {"POP"}});
    v.Background.UseLocalImages = true;
    v.Background.LocalImageNames = {"Ortho"};
    v.Background.LocalImageIds = {"ortho-id"};
    v.Background.Polygons.push_back(
        {"Lakes", "lakes-id", "NAME", "", "0.2", 0, nullptr, Rgb{5}, Rgb{6}, 1});
    v.Background.ImageServices.push_back({1, "WMS", true, {{"h", "s", "", "", "", "", ""}}});
    v.AreaLayers.Groups.push_back({"Foreground", {AreaLayer{.LayerName = "Lakes"}}});
    v.LineLayers.Groups.push_back({"Foreground", {LineLayer{.LayerName = "Rivers"}}});
    v.PointLayers.Groups.push_back({"Foreground", {PointLayer{.LayerName = "Towns"}}});
    v.ProjectOptions.ProjectFolder = "/tmp/out/";
    v.ProjectOptions.MapTitle = "Region";
    v.MapExtent = host::Envelope{0, 0, 10, 10};
    v.CoordScale = 2.5;
    v.EventsEnabled = true;
    v.StyleCaller = 3;
    v.AppPath = "/opt/quarvel";
    return v;
}

TEST(ClearPageRecords, EmptiesEveryListAndCountButKeepsTheRest) {
    ArcGISVariables v = filledState();
    // Works on the record in place, so the checks below read the same object that was filled
    // above.
    ClearPageRecords(v);

    // One record was added to each of these lists, so a count of 0 shows that it was really
    // removed.
    EXPECT_EQ(v.BaseLayer.AttributeGroupCount(), 0);
    EXPECT_EQ(v.Background.ServiceCount(), 0);
    EXPECT_EQ(v.Background.LocalImageCount(), 0);
    EXPECT_TRUE(v.Background.LocalImageIds.empty());  // no id left for a later image
    EXPECT_EQ(v.Background.PolygonCount(), 0);
    EXPECT_EQ(v.AreaLayers.GroupCount(), 0);
    EXPECT_EQ(v.LineLayers.GroupCount(), 0);
    EXPECT_EQ(v.PointLayers.GroupCount(), 0);

    // The base layer's own values, the mode, the options, the frame and the control
    // variables survive into the next run.
    EXPECT_EQ(v.BaseLayer.LayerName, "Districts");
    EXPECT_EQ(v.BaseLayer.RegionCount, 12);
    EXPECT_EQ(v.BaseLayer.NameField, "NAME");
    EXPECT_EQ(v.BaseLayer.UrlField, "-not defined-");
    EXPECT_EQ(v.BaseLayer.Opacity, "0.7");
    EXPECT_EQ(v.BaseLayer.FillColor, Rgb{0x112233});
    EXPECT_EQ(v.BaseLayer.BorderColor, Rgb{0x445566});
    EXPECT_FLOAT_EQ(v.BaseLayer.LineWidth, 1.5f);
    EXPECT_NE(v.BaseLayer.LayerSymbol, nullptr);
    EXPECT_TRUE(v.Background.UseLocalImages);
    EXPECT_EQ(v.ProjectOptions.ProjectFolder, "/tmp/out/");
    EXPECT_EQ(v.ProjectOptions.MapTitle, "Region");
    // The extent is optional: here it survives, while ReleaseArcObjects resets it.
    ASSERT_TRUE(v.MapExtent.has_value());
    EXPECT_DOUBLE_EQ(v.CoordScale, 2.5);
    EXPECT_TRUE(v.EventsEnabled);
    EXPECT_EQ(v.StyleCaller, 3);
    EXPECT_EQ(v.AppPath, "/opt/quarvel");
}

TEST(ReleaseArcObjects, ReleasesHostObjectsButKeepsApplicationAndRecords) {
    auto map = std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"));
    ArcGISVariables v = filledState();
    // The document is reached from the application, and the map document from the document, so
    // they are filled in this order. The application alone is kept on release, and the others can
    // be fetched from it again.
    v.HostApplication = fake::application(map);
    v.HostDocument = v.HostApplication->document();
    v.HostMapDocument = v.HostDocument->asMapDocument();
    v.FocusMap = map;
    v.MapSpatialRef = map->spatialReference();
    v.LayerSpatialRef = map->spatialReference();

    ReleaseArcObjects(v);

    EXPECT_NE(v.HostApplication, nullptr);
    EXPECT_EQ(v.HostDocument, nullptr);
    EXPECT_EQ(v.HostMapDocument, nullptr);
    EXPECT_EQ(v.FocusMap, nullptr);
    EXPECT_EQ(v.MapSpatialRef, nullptr);
    EXPECT_EQ(v.LayerSpatialRef, nullptr);
    // filledState set this extent, so an empty optional here is the work of ReleaseArcObjects.
    EXPECT_FALSE(v.MapExtent.has_value());
    // The symbol belongs to the base layer's record, not to the open document, and stays with the
    // record's other values.
    EXPECT_NE(v.BaseLayer.LayerSymbol, nullptr);
    EXPECT_EQ(v.BaseLayer.FillColor, Rgb{0x112233});
}

TEST(ListDiscipline, RemovalInTheMiddleMovesLaterRecordsUpWithAllTheirValues) {
    ArcGISVariables v;
    // This reference points into the group's record and stays valid only while no further group is
    // added to Groups.
    auto& layers = v.AreaLayers.Groups.emplace_back(AreaGroup{"Foreground", {}}).Layers;
    for (const char* name : {"A", "B", "C"}) {
        AreaLayer layer;
        layer.LayerName = name;
        layer.MenuName = std::string("menu ") + name;
        // The letter's code serves as a colour that differs per record: 65 for A, 66 for B, 67 for
        // C. The later checks can thus tell whose colour a row holds.
        layer.FillColor = Rgb{static_cast<std::uint32_t>(name[0])};
        layer.StyleKind = 1;
        layers.push_back(layer);
    }

    // B goes and C moves from row 2 to row 1. Name, menu name and colour must move together, as
    // they are parts of one record.
    layers.erase(layers.begin() + 1);  // row 1 removed
    ASSERT_EQ(v.AreaLayers.Groups[0].LayerCount(), 2);
    EXPECT_EQ(layers[1].LayerName, "C");
    EXPECT_EQ(layers[1].MenuName, "menu C");
    EXPECT_EQ(layers[1].FillColor, Rgb{'C'});

    // A new element starts with only what its adding handler gives it.
    layers.push_back(AreaLayer{.LayerName = "D"});
    EXPECT_EQ(layers[2].LayerName, "D");
    EXPECT_FALSE(layers[2].FillColor.has_value());
    EXPECT_EQ(layers[2].StyleKind, 0);
    EXPECT_TRUE(layers[2].MenuName.empty());

    // Colours are values: changing one record's never changes another's.
    layers[0].FillColor = Rgb{7};
    EXPECT_EQ(layers[1].FillColor, Rgb{'C'});
}

TEST(ConverterContext, TwoContextsShareNothing) {
    // Each context gets its own desktop, so the last check can compare the two by address.
    ConverterContext a(std::make_shared<desktop::HeadlessDesktop>());
    ConverterContext b(std::make_shared<desktop::HeadlessDesktop>());
    a.vars.BaseLayer.LayerName = "Districts";
    a.vars.EventsEnabled = true;
    EXPECT_TRUE(b.vars.BaseLayer.LayerName.empty());
    EXPECT_FALSE(b.vars.EventsEnabled);
    EXPECT_NE(&a.desktop(), &b.desktop());
}

// The smallest form that a context can create: one text box whose content shows whether the form
// is still the same object. The constructor must take a ConverterContext, though this form does
// not use it.
class PlainForm : public forms::Form {
public:
    explicit PlainForm(ConverterContext&) : Form("PlainForm", "Plain", 100, 100) {
        add("Box", forms::ControlKind::TextBox, {0, 0, 50, 20});
    }
};

TEST(ConverterContext, FormsAreCreatedOnFirstUseAndUnloadDiscardsThem) {
    ConverterContext context(std::make_shared<desktop::HeadlessDesktop>());
    // loaded only looks and creates nothing, so it gives null before the first call of form.
    EXPECT_EQ(context.loaded<PlainForm>(), nullptr);
    PlainForm& form = context.form<PlainForm>();
    form["Box"].setText("typed");
    // The second call returns the object that already exists, with the typed text still in it.
    EXPECT_EQ(&context.form<PlainForm>(), &form);

    // After this call the reference named form is dangling and must not be used; the last check
    // asks the context for a new form.
    context.unload<PlainForm>();
    EXPECT_EQ(context.loaded<PlainForm>(), nullptr);
    EXPECT_EQ(context.form<PlainForm>()["Box"].text(), "");  // design-time state again
}

TEST(FindFieldIndexByName, FieldsAreFoundByExactDisplayName) {
    fake::Map map;
    map.addLayer("Roads").field("NAME").field("name");

    struct Case {
        std::string name;
        int expected;
    };
    auto fields = map.layer(0)->asLayerFields();
    for (const Case& c :
         {Case{"FID", 0}, Case{"Shape", 1}, Case{"NAME", 2}, Case{"name", 3}, Case{"Name", -1}}) {
        EXPECT_EQ(FindFieldIndexByName(c.name, fields.get()), c.expected) << c.name;
    }
    EXPECT_EQ(FindFieldIndexByName("NAME", nullptr), 0);
}

}  // namespace
}  // namespace qv
