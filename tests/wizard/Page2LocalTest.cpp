// Page 2: the mode buttons, local images and background polygons with their style options.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Inventory.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/StyleSelectorForm.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the second wizard page through its controls and checks both what lands in
// context.vars.Background and what the boxes then show. The fixture builds a map, makes it the
// focus map, turns events on and then prepares the page, which fills the lists of available
// layers. Every test switches to local mode, because adding, removing and editing on the local tab
// have no effect in image server mode. A polygon record has the same index as its row in the
// included list, so the selected row decides which record the field, opacity and style controls
// change.
const Rgb Olive = Rgb::fromComponents(128, 128, 0);
const Rgb White = Rgb::fromComponents(255, 255, 255);
const Rgb Black = Rgb::fromComponents(0, 0, 0);

// Adds two polygon layers and two rasters to those of buildMap(). Districts, Lakes and the raster
// Photo are used by the tests but not added here, so a change to buildMap() can break the
// expectations below.
class Page2Local : public WizardFixture {
protected:
    // The order matters: the layers must be on the map and FocusMap must be set before
    // PrepareStep2Page runs. A layer added later reaches the combo boxes only when the page is
    // prepared again, as the test with two rasters named Ortho does.
    void SetUp() override {
        buildMap();
        // Parks shares no field name with Districts, so a field box that still shows the wrong
        // layer's list is noticed. The fill arguments come back in a record as fill colour,
        // outline colour and line width: Olive, Red and 0.5.
        map->addLayer("Parks")
            .field("TITLE")
            .field("WEB")
            .fill(Olive, Red, 0.5)
            .feature(square(80, 0), {"Green", "g.htm"});
        map->addLayer("Empty").field("NAME");  // no features, so no symbol
        map->addRaster("photo", "/data/photo-small.tif");
        map->addRaster("Ortho", "/data/ortho.tif");
        context.vars.FocusMap = map;
        context.vars.EventsEnabled = true;
        PrepareStep2Page(context);
    }
    ArcGisConverterStep2Form& page() { return context.form<ArcGisConverterStep2Form>(); }
    forms::Control& c(const char* name) { return page()[name]; }
    // Returns the live data, not a copy, so a reference taken from it shows later edits made
    // through the controls.
    Step2Data& background() { return context.vars.Background; }

    void localMode() { c("LocalImagesButton").userClick(); }
    // Adding a row also selects it, so box edits made straight after this call go to the new
    // layer's record.
    void addPolygon(const std::string& layer) {
        c("AvailablePolygonLayersComboBox").userSetText(layer);
        c("AddPolygonButton").userClick();
    }
    // Picks the layer by its text and so cannot tell two rasters of the same name apart; a test
    // that needs that selects the row by number.
    void addImage(const std::string& layer) {
        c("AvailableImageLayersComboBox").userSetText(layer);
        c("AddImageButton").userClick();
    }
    // True as soon as one of the three is enabled, so EXPECT_FALSE on it demands that all three
    // are off.
    bool styleControlsEnabled() {
        return c("CurrentStyleButton").enabled() || c("CustomStyleButton").enabled() ||
               c("ChooseStyleButton").enabled();
    }
};

// Events are turned off before the first click, so the test fails if the mode buttons ever start
// to depend on EventsEnabled as the field boxes do.
TEST_F(Page2Local, ModeButtonsSwitchTabBrowseAndModeWhateverEventsHold) {
    context.vars.EventsEnabled = false;
    localMode();
    EXPECT_EQ(c("MultiPageControl").page(), ArcGisConverterStep2Form::LocalImagePage);
    EXPECT_FALSE(c("BrowseGeographyButton").enabled());
    EXPECT_TRUE(background().UseLocalImages);

    c("ArcIMSButton").userClick();
    EXPECT_EQ(c("MultiPageControl").page(), ArcGisConverterStep2Form::ImageServerPage);
    EXPECT_TRUE(c("BrowseGeographyButton").enabled());
    EXPECT_FALSE(background().UseLocalImages);
}

// One image and one polygon are added while the tab still acts, then each kind of action is tried
// in server mode. The Districts row stays in place, so a handler that ignored the mode would have
// a record to change and the defaults checked at the end would differ.
TEST_F(Page2Local, ImageServerModeLeavesTheLocalTabInert) {
    localMode();
    addImage("Photo");
    addPolygon("Districts");
    c("ArcIMSButton").userClick();

    // Switching keeps the local rows; nothing on the local tab acts now.
    addImage("Ortho");
    addPolygon("Lakes");
    c("RemoveImageButton").userClick();
    c("IncludedImageLayersListBox").userDoubleClickRow(0);
    c("RemovePolygonButton").userClick();
    c("IncludedPolygonsListBox").userDoubleClickRow(0);
    c("NameComboBox").userSetText("POP");
    c("URLComboBox").userSetText("LINK");
    c("OpacityComboBox").userSetText("0.9");

    EXPECT_THAT(background().LocalImageNames, ElementsAre("Photo"));
    EXPECT_THAT(c("IncludedImageLayersListBox").items(), ElementsAre("Photo"));
    ASSERT_EQ(background().PolygonCount(), 1);
    EXPECT_THAT(c("IncludedPolygonsListBox").items(), ElementsAre("Districts"));
    const auto& record = background().Polygons[0];
    EXPECT_EQ(record.NameField, "NAME");
    EXPECT_EQ(record.UrlField, "");
    EXPECT_EQ(record.Opacity, "0.2");
}

// Follows one list through adding, refusing and removing, comparing the list box with
// LocalImageNames. Selection matters as well: adding selects the new row, and removing leaves no
// row selected.
TEST_F(Page2Local, ImageRowsFollowTheListOneToOne) {
    localMode();
    EXPECT_FALSE(c("RemoveImageButton").enabled());
    addImage("Photo");
    addImage("Photo");  // a duplicate is refused
    addImage("photo");  // letter case makes another name
    addImage("Ortho");
    // Four adds leave three rows, because the second "Photo" is refused while "photo" counts as a
    // new name. The last one added is row 2, which is the selected index.
    EXPECT_THAT(c("IncludedImageLayersListBox").items(), ElementsAre("Photo", "photo", "Ortho"));
    EXPECT_EQ(c("IncludedImageLayersListBox").listIndex(), 2);
    EXPECT_TRUE(c("RemoveImageButton").enabled());

    c("IncludedImageLayersListBox").userSelectRow(1);
    c("RemoveImageButton").userClick();
    EXPECT_THAT(background().LocalImageNames, ElementsAre("Photo", "Ortho"));
    EXPECT_EQ(background().LocalImageCount(), 2);
    EXPECT_EQ(c("IncludedImageLayersListBox").listIndex(), -1);

    c("RemoveImageButton").userClick();  // no row selected: nothing
    EXPECT_EQ(background().LocalImageCount(), 2);

    // A double click removes the row it hits. Row 1 goes first so that row 0 is still valid for
    // the second call; the other way round, row 1 would no longer exist.
    c("IncludedImageLayersListBox").userDoubleClickRow(1);
    c("IncludedImageLayersListBox").userDoubleClickRow(0);
    EXPECT_THAT(background().LocalImageNames, IsEmpty());
    EXPECT_FALSE(c("RemoveImageButton").enabled());
}

// A row stands for one layer: two rasters named alike are two images, each with its own id,
// and names and ids stay aligned when a row is removed.
TEST_F(Page2Local, TwoImagesNamedAlikeAreTwoRowsOfTheirOwnLayers) {
    map->addRaster("Ortho", "/data/ortho-2019.tif");
    // Emptied first so that the list holds just what the second preparation puts in, with the new
    // raster as row 3.
    c("AvailableImageLayersComboBox").clear();
    PrepareStep2Page(context);
    localMode();
    auto& available = c("AvailableImageLayersComboBox");
    ASSERT_THAT(available.items(), ElementsAre("Photo", "photo", "Ortho", "Ortho"));
    for (int row : {3, 2, 3}) {  // the second Ortho, the first, the second again (refused)
        available.userSelectRow(row);
        c("AddImageButton").userClick();
    }
    EXPECT_THAT(background().LocalImageNames, ElementsAre("Ortho", "Ortho"));
    ASSERT_EQ(background().LocalImageIds.size(), 2U);
    // The ids follow the order of adding, not that of the available list: row 3 was added first,
    // so its id stands at index 0.
    EXPECT_EQ(background().LocalImageIds[0], available.itemData(3));
    EXPECT_EQ(background().LocalImageIds[1], available.itemData(2));

    c("IncludedImageLayersListBox").userSelectRow(0);
    c("RemoveImageButton").userClick();
    // Both names read "Ortho", so the names alone could not show which row went. The id left over
    // is that of available row 2, the one added second.
    EXPECT_THAT(background().LocalImageIds, ElementsAre(available.itemData(2)));
}

// Checks the whole path from layer to record and on to the boxes. The name field defaults to the
// first field offered, the URL field starts empty, and the colours and width come from the layer's
// symbol. Adding the same layer twice leaves one record.
TEST_F(Page2Local, AddingAPolygonLayerFillsItsRecordFromTheLayer) {
    localMode();
    addPolygon("Districts");
    addPolygon("Districts");
    ASSERT_EQ(background().PolygonCount(), 1);
    const auto& first = background().Polygons[0];
    EXPECT_EQ(first.LayerName, "Districts");
    EXPECT_EQ(first.NameField, "NAME");
    EXPECT_EQ(first.UrlField, "");
    EXPECT_EQ(first.Opacity, "0.2");
    EXPECT_EQ(first.StyleKind, 0);
    ASSERT_TRUE(first.LayerSymbol);
    EXPECT_EQ(first.FillColor, Red);
    EXPECT_EQ(first.BorderColor, Navy);
    EXPECT_FLOAT_EQ(first.LineWidth, 1.5f);
    // The first two fields (object id and shape) are never offered.
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("NAME", "POP", "AREA", "LINK", "DENSITY"));
    // The URL list has one entry more than the name list, the label for no field. An empty
    // UrlField is shown as that label, although the record itself still holds the empty string.
    EXPECT_THAT(c("URLComboBox").items(),
                ElementsAre("-not defined-", "NAME", "POP", "AREA", "LINK", "DENSITY"));
    EXPECT_EQ(c("URLComboBox").text(), "-not defined-");
    EXPECT_TRUE(c("CurrentStyleButton").enabled());
    EXPECT_TRUE(c("CurrentStyleButton").value());
    EXPECT_TRUE(c("CustomStyleButton").enabled());
    EXPECT_FALSE(c("ChooseStyleButton").enabled());
    EXPECT_TRUE(c("RemovePolygonButton").enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);

    // The next record takes the opacity shown when Add is pressed; no outline gives the
    // fill colour as outline and width 0.
    c("OpacityComboBox").userSetText("0.7");
    addPolygon("Lakes");
    ASSERT_EQ(background().PolygonCount(), 2);
    const auto& second = background().Polygons[1];
    // The new row has become the selected one, so from here on the boxes edit Lakes and no longer
    // Districts.
    EXPECT_EQ(c("IncludedPolygonsListBox").listIndex(), 1);
    EXPECT_EQ(second.Opacity, "0.7");
    EXPECT_EQ(second.NameField, "NAME");
    EXPECT_EQ(second.FillColor, Teal);
    EXPECT_EQ(second.BorderColor, Teal);
    EXPECT_FLOAT_EQ(second.LineWidth, 0.f);
    // Indexes the list again instead of using first, which was bound before Lakes was added; a
    // container that grows may move its elements.
    EXPECT_EQ(background().Polygons[0].Opacity, "0.7");  // edited while it was selected
}

// Without a symbol the record falls back to a white fill, a black outline and width 1. The fields
// do not depend on features, so NAME is still found.
TEST_F(Page2Local, APolygonLayerWithoutFeaturesGetsAPlainStyle) {
    localMode();
    addPolygon("Empty");
    ASSERT_EQ(background().PolygonCount(), 1);
    const auto& record = background().Polygons[0];
    EXPECT_FALSE(record.LayerSymbol);
    EXPECT_EQ(record.FillColor, White);
    EXPECT_EQ(record.BorderColor, Black);
    EXPECT_FLOAT_EQ(record.LineWidth, 1.f);
    EXPECT_EQ(record.NameField, "NAME");

    // The current style keeps it: there is no symbol to re-read.
    c("CustomStyleButton").userClick();
    // For a layer with a symbol this click would read its colours again. Here the record must come
    // through unchanged, apart from StyleKind going to 1 and back to 0.
    c("CurrentStyleButton").userClick();
    EXPECT_EQ(record.FillColor, White);
    EXPECT_EQ(record.StyleKind, 0);
}

// A failed lookup still adds the record but leaves both field lists without the layer's fields.
// Lakes itself would give Teal and width 0, so the white fill and width 1 show that neither its
// own style nor that of the stale CurrentLayer was used.
TEST_F(Page2Local, ALayerThatCannotBeLookedUpGetsThePlainStyleNotAnEarlierLayers) {
    // What an earlier page left as the current layer must not lend its style.
    context.vars.CurrentLayer = map->layer(0);
    localMode();
    // Set only after map->layer(0) has supplied the stale layer, so that the failure falls on the
    // lookup made when Lakes is added.
    map->failures().failOn("Map.layer");
    addPolygon("Lakes");
    ASSERT_EQ(background().PolygonCount(), 1);
    const auto& record = background().Polygons[0];
    EXPECT_FALSE(record.LayerSymbol);
    EXPECT_EQ(record.FillColor, White);
    EXPECT_EQ(record.BorderColor, Black);
    EXPECT_FLOAT_EQ(record.LineWidth, 1.f);
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), ElementsAre("-not defined-"));
}

// Edits two records in turn and checks that each box writes to the selected row alone. Both layers
// are added before the references are taken, so no later add can move the records under them.
TEST_F(Page2Local, FieldBoxesStoreIntoTheSelectedRecord) {
    localMode();
    addPolygon("Districts");
    addPolygon("Parks");
    c("IncludedPolygonsListBox").userSelectRow(0);
    c("NameComboBox").userSetText("POP");
    c("URLComboBox").userSetText("LINK");
    c("OpacityComboBox").userSetText("0.5");
    c("IncludedPolygonsListBox").userSelectRow(1);
    c("URLComboBox").userSetText("WEB");
    // A URL field that was never touched holds the empty string, while one set back by hand holds
    // the label text. Code that reads UrlField meets both forms.
    c("URLComboBox").userSetText("-not defined-");  // stored as it is

    const auto& districts = background().Polygons[0];
    const auto& parks = background().Polygons[1];
    EXPECT_EQ(districts.NameField, "POP");
    EXPECT_EQ(districts.UrlField, "LINK");
    EXPECT_EQ(districts.Opacity, "0.5");
    EXPECT_EQ(parks.NameField, "TITLE");
    EXPECT_EQ(parks.UrlField, "-not defined-");
    EXPECT_EQ(parks.Opacity, "0.2");

    // Selecting a row shows its record with its own layer's fields.
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("TITLE", "WEB"));
    c("IncludedPolygonsListBox").userSelectRow(0);
    EXPECT_EQ(c("NameComboBox").text(), "POP");
    EXPECT_EQ(c("URLComboBox").text(), "LINK");
    EXPECT_EQ(c("OpacityComboBox").text(), "0.5");

    // With events off the boxes store nothing.
    context.vars.EventsEnabled = false;
    c("NameComboBox").userSetText("AREA");
    EXPECT_EQ(districts.NameField, "POP");
}

// Selecting is guarded by neither the mode nor EventsEnabled, unlike editing. Parks is selected
// before, so the Districts fields in the name list prove that the row change was really handled.
TEST_F(Page2Local, SelectionActsWhateverEventsAndModeHoldAndTurnsEventsOn) {
    localMode();
    addPolygon("Districts");
    addPolygon("Parks");
    c("ArcIMSButton").userClick();
    context.vars.EventsEnabled = false;
    // Sets the index from code instead of through a user action, which shows that the selection
    // handler runs for a programmed change too.
    c("IncludedPolygonsListBox").setListIndex(0);
    EXPECT_THAT(c("NameComboBox").items(), ElementsAre("NAME", "POP", "AREA", "LINK", "DENSITY"));
    EXPECT_TRUE(context.vars.EventsEnabled);

    // No selection: name list emptied, URL list kept, "0.2", style controls off; events are
    // not touched.
    context.vars.EventsEnabled = false;
    // Puts a value other than the default into the box; otherwise the "0.2" expected below would
    // hold even if nothing were reset.
    c("OpacityComboBox").setText("0.9");
    c("IncludedPolygonsListBox").setListIndex(-1);
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    // Six entries are the label and the five fields of Districts, left over from the row selected
    // before.
    EXPECT_EQ(c("URLComboBox").listCount(), 6);
    EXPECT_EQ(c("OpacityComboBox").text(), "0.2");
    EXPECT_FALSE(styleControlsEnabled());
    EXPECT_FALSE(context.vars.EventsEnabled);
}

// Gives the first and third records values of their own, then removes the one between them. Parks
// moves from index 2 to 1 and has to bring its fields, opacity, colours and width along; a value
// left behind would end up beside the wrong layer name.
TEST_F(Page2Local, RemovingTheMiddleOfThreeKeepsTheOthersWhole) {
    localMode();
    addPolygon("Districts");
    addPolygon("Lakes");
    addPolygon("Parks");
    c("IncludedPolygonsListBox").userSelectRow(0);
    c("NameComboBox").userSetText("AREA");
    c("CustomStyleButton").userClick();
    background().Polygons[0].FillColor = Olive;  // as the style dialog would
    c("IncludedPolygonsListBox").userSelectRow(2);
    c("URLComboBox").userSetText("WEB");
    c("OpacityComboBox").userSetText("1");

    c("IncludedPolygonsListBox").userSelectRow(1);
    c("RemovePolygonButton").userClick();

    EXPECT_THAT(c("IncludedPolygonsListBox").items(), ElementsAre("Districts", "Parks"));
    ASSERT_EQ(background().PolygonCount(), 2);
    const auto& first = background().Polygons[0];
    const auto& last = background().Polygons[1];
    EXPECT_EQ(first.LayerName, "Districts");
    EXPECT_EQ(first.NameField, "AREA");
    EXPECT_EQ(first.StyleKind, 1);
    EXPECT_EQ(first.FillColor, Olive);
    EXPECT_EQ(first.BorderColor, Navy);
    EXPECT_EQ(last.LayerName, "Parks");
    EXPECT_EQ(last.NameField, "TITLE");
    EXPECT_EQ(last.UrlField, "WEB");
    EXPECT_EQ(last.Opacity, "1");
    EXPECT_EQ(last.FillColor, Olive);
    EXPECT_EQ(last.BorderColor, Red);
    EXPECT_FLOAT_EQ(last.LineWidth, 0.5f);
    EXPECT_TRUE(context.vars.EventsEnabled);

    // The list keeps no selection; choosing a row again makes its style editable.
    EXPECT_EQ(c("IncludedPolygonsListBox").listIndex(), -1);
    EXPECT_FALSE(styleControlsEnabled());
    c("IncludedPolygonsListBox").userSelectRow(0);
    // Row 0 was switched to the custom style before the removal, so selecting it brings back the
    // custom option, and with it the button that opens the style dialog.
    EXPECT_TRUE(c("CustomStyleButton").value());
    EXPECT_TRUE(c("CurrentStyleButton").enabled());
    EXPECT_TRUE(c("ChooseStyleButton").enabled());
    EXPECT_EQ(c("NameComboBox").text(), "AREA");
}

// Emptying the list clears more than dropping the selection does: the URL list goes as well. The
// opacity must return to "0.2" because the next record takes whatever the box shows; with 0.8 left
// there, Lakes would start at 0.8.
TEST_F(Page2Local, RemovingTheLastRowResetsTheEditor) {
    localMode();
    addPolygon("Districts");
    c("OpacityComboBox").userSetText("0.8");
    c("IncludedPolygonsListBox").userDoubleClickRow(0);

    EXPECT_THAT(background().Polygons, IsEmpty());
    EXPECT_THAT(c("IncludedPolygonsListBox").items(), IsEmpty());
    EXPECT_THAT(c("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(c("URLComboBox").items(), IsEmpty());
    EXPECT_EQ(c("OpacityComboBox").text(), "0.2");
    EXPECT_TRUE(c("CurrentStyleButton").value());
    EXPECT_FALSE(styleControlsEnabled());
    EXPECT_FALSE(c("RemovePolygonButton").enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);

    // A new record starts afresh.
    addPolygon("Lakes");
    ASSERT_EQ(background().PolygonCount(), 1);
    EXPECT_EQ(background().Polygons[0].Opacity, "0.2");
    EXPECT_EQ(background().Polygons[0].FillColor, Teal);
}

// Going back to the current style reads the layer's symbol again and so discards custom colours,
// but for the selected record only. Choosing the custom style changes StyleKind and leaves the
// colours alone.
TEST_F(Page2Local, StyleOptionsActOnTheSelectedRecordOnly) {
    localMode();
    addPolygon("Districts");
    addPolygon("Lakes");
    addPolygon("Parks");
    // Black is not the fill of any of the three layers, so a record whose symbol was read again
    // stands out: row 0 turns Red below while rows 1 and 2 stay Black.
    for (auto& record : background().Polygons) {
        record.FillColor = Black;  // custom colours everywhere
    }
    c("IncludedPolygonsListBox").userSelectRow(0);
    c("CustomStyleButton").userClick();
    EXPECT_EQ(background().Polygons[0].StyleKind, 1);
    EXPECT_TRUE(c("ChooseStyleButton").enabled());
    EXPECT_EQ(background().Polygons[0].FillColor, Black);  // custom keeps the colours

    c("CurrentStyleButton").userClick();
    EXPECT_EQ(background().Polygons[0].StyleKind, 0);
    EXPECT_FALSE(c("ChooseStyleButton").enabled());
    EXPECT_EQ(background().Polygons[0].FillColor, Red);
    EXPECT_EQ(background().Polygons[1].FillColor, Black);
    EXPECT_EQ(background().Polygons[2].FillColor, Black);

    // With events off (the style dialog open) the options change no record.
    context.vars.EventsEnabled = false;
    c("CustomStyleButton").userClick();
    EXPECT_EQ(background().Polygons[0].StyleKind, 0);
}

// Covers both ways the click can go. With the current style nothing opens; with the custom style
// the dialog opens with events off and with the colours and width of the record, and events are on
// once it has closed.
TEST_F(Page2Local, DefineStyleOpensTheDialogPresetFromTheRecord) {
    localMode();
    addPolygon("Districts");
    bool opened = false;
    // The script has to be in place before the click, because it plays the user's part while the
    // modal dialog is open. The flag opened shows whether it ran, since its own checks would pass
    // unnoticed if it never did.
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        opened = true;
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(context.vars.StyleCaller, 2);
        EXPECT_EQ(dialog["FillColorTextBox"].backColor(), Red);
        EXPECT_EQ(dialog["BorderColorTextBox"].backColor(), Navy);
        EXPECT_EQ(dialog["LineWidthTextBox"].text(), " 2");  // 1.5: half to even, sign blank
        dialog.Hide();                                       // closed through its title bar
    });
    // The button is disabled while the current style is selected. Enabling it by force lets the
    // click through, so the handler's own check of the style is what keeps the dialog shut.
    c("ChooseStyleButton").setEnabled(true);
    c("ChooseStyleButton").userClick();  // the current style is selected: nothing
    EXPECT_FALSE(opened);

    c("CustomStyleButton").userClick();
    context.vars.EventsEnabled = false;  // acts whatever events hold
    c("ChooseStyleButton").userClick();
    EXPECT_TRUE(opened);
    // Events were off before the click, so closing the dialog turns them on; it does not put back
    // the earlier state.
    EXPECT_TRUE(context.vars.EventsEnabled);
}

}  // namespace
}  // namespace qv::test
