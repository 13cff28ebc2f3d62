// Page 5: adding, loading and removing point layers, the field editors, the symbol kinds,
// the size steps, the icon file, the additional fields and the style dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cfloat>

#include "core/Inventory.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/ArcGisConverterStep5Form.h"
#include "wizard/StyleSelectorForm.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Olive is the fill of Huts alone, Black is expected where there is no marker to read, and Pink
// occurs in no layer, so it can only come from the style dialog.
const Rgb Olive = Rgb::fromComponents(128, 128, 0);
const Rgb Black = Rgb{0};
const Rgb Pink = Rgb::fromComponents(255, 160, 200);

// The context, map and desktop come from WizardFixture. This class adds the point layers and short
// ways to reach the page and its records in context.vars.PointLayers.
class Page5 : public WizardFixture {
protected:
    // SetUp runs after the base fixture has been constructed, so the map is there to be filled.
    // The layers go in before StartWizard and PrepareStep5Page, because the lists that the tests
    // use are built from them.
    void SetUp() override {
        // Towns: outlined markers and four fields; Wells: plain markers; Empty: only the
        // object id and the shape, no features; Huts: a third layer for the removals.
        map->addLayer("Towns", host::ShapePoint)
            .field("NAME")
            .field("POP", fake::Numeric)
            .field("TYPE")
            .field("URL")
            .marker(Red, Navy, 2.5)
            .feature(fake::point(1, 1), {"Alby", 1200, "town", "a.htm"});
        map->addLayer("Wells", host::ShapePoint)
            .field("ID")
            .marker(Teal)
            .feature(fake::point(2, 2), {"W1"});
        // No field is declared and no feature added, so this one layer covers both fallbacks:
        // empty field lists and a record without a marker to read.
        map->addLayer("Empty", host::ShapePoint);
        map->addLayer("Huts", host::ShapePoint)
            .field("LABEL")
            .marker(Olive, Red, 1)
            .feature(fake::point(3, 3), {"H"});
        map->addLayer("Roads", host::ShapePolyline).field("NAME").line(Navy, 2);
        StartWizard(context);
        PrepareStep5Page(context);
    }

    ArcGisConverterStep5Form& page() { return context.form<ArcGisConverterStep5Form>(); }
    forms::Control& p5(const char* name) { return page()[name]; }

    // The ASSERT works here because the function returns void. It leaves only this helper when the
    // name is not offered; the calling test continues.
    void selectAvailable(const std::string& name) {
        // One name for the list is kept for all of the calls below, so that begin, end and the
        // iterator found belong to the same container. Their difference is then the row number.
        const auto& items = p5("AvailableListBox").items();
        const auto it = std::find(items.begin(), items.end(), name);
        ASSERT_NE(it, items.end()) << name;
        p5("AvailableListBox").userSelectRow(static_cast<int>(it - items.begin()));
    }
    void addLayer(const std::string& name) {
        selectAvailable(name);
        p5("AddLayerButton").userClick();
    }
    // Both accessors use at(), so a wrong group or row throws instead of reading past the end. The
    // references are good until the next add or removal, which may move the records.
    std::vector<PointLayer>& layers(int group = 0) {
        return context.vars.PointLayers.Groups.at(group).Layers;
    }
    // The row comes first and the group second, so layer(0, 1) is the first layer of the second
    // group.
    PointLayer& layer(int row, int group = 0) { return layers(group).at(row); }
    // Ctrl-clicks on the additional-field rows, then a left-button release.
    void pickFields(std::initializer_list<int> rows) {
        // A Ctrl-click toggles its row: picking a row that is already selected takes it out again.
        // The clicks alone store nothing; the record is written once, on the release that follows
        // the loop.
        auto& fields = p5("AddFieldsListBox");
        for (int row : rows) {
            fields.userSelectRow(row, forms::ShiftState::Ctrl);
        }
        fields.userMouseUp(1);
    }
};

TEST_F(Page5, AddingALayerFillsTheEditorsAndAFreshRecord) {
    addLayer("Towns");
    ASSERT_EQ(layers().size(), 1u);
    const PointLayer& r = layer(0);
    EXPECT_EQ(r.LayerName, "Towns");
    EXPECT_EQ(r.MenuName, "Towns");
    EXPECT_EQ(r.NameField, "NAME");
    EXPECT_EQ(r.UrlField, "");
    EXPECT_THAT(r.AddFields, IsEmpty());
    EXPECT_EQ(r.SymbolKind, 0);
    // Step 0 is the entry "Standard" of the size box, which is checked below. The text of the box
    // and the stored number are two forms of one value.
    EXPECT_EQ(r.SizeStep, 0);

    EXPECT_THAT(p5("IncludedListBox").items(), ElementsAre("Towns"));
    EXPECT_EQ(p5("IncludedListBox").listIndex(), 0);
    EXPECT_EQ(p5("NameTextBox").text(), "Towns");
    EXPECT_THAT(p5("NameComboBox").items(), ElementsAre("NAME", "POP", "TYPE", "URL"));
    EXPECT_EQ(p5("NameComboBox").text(), "NAME");
    EXPECT_THAT(p5("URLComboBox").items(),
                ElementsAre("-not defined-", "NAME", "POP", "TYPE", "URL"));
    EXPECT_EQ(p5("URLComboBox").listIndex(), 0);
    EXPECT_THAT(p5("AddFieldsListBox").items(), ElementsAre("NAME", "POP", "TYPE", "URL"));
    EXPECT_TRUE(p5("OvalStyleButton").value());
    EXPECT_EQ(p5("SizeComboBox").text(), "Standard");
    for (const char* name : {"RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton",
                             "ImageStyleButton", "ChooseStyleButton"}) {
        EXPECT_TRUE(p5(name).enabled()) << name;
    }
    // A fresh record is a circle, kind 0. The button and the text box for the image file belong to
    // kind 2 and stay disabled until that kind is chosen.
    EXPECT_FALSE(p5("ImageCommandButton").enabled());
    EXPECT_FALSE(p5("ImageFileTextBox").enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Page5, TheFirstFeaturesMarkerGivesTheColours) {
    struct Case {
        const char* layer;
        Rgb fill;
        Rgb border;
        float width;
    };
    // Towns has an outline and keeps all three values. Wells has none, so the border takes the
    // fill colour and the width is 0. Empty has no feature and becomes black with width 0, where
    // the area and line pages use width 1 for such a layer.
    for (const Case& c : {Case{"Towns", Red, Navy, 2.5f}, Case{"Wells", Teal, Teal, 0.0f},
                          Case{"Empty", Black, Black, 0.0f}}) {
        addLayer(c.layer);
        // A new record goes to the end of the group, so back() is the layer just added.
        const PointLayer& r = layers().back();
        EXPECT_EQ(r.FillColor, c.fill) << c.layer;
        EXPECT_EQ(r.BorderColor, c.border) << c.layer;
        EXPECT_EQ(r.LineWidth, c.width) << c.layer;
    }
    // Only the object id and the shape: nothing to offer, no label field.
    EXPECT_THAT(p5("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(p5("URLComboBox").items(), ElementsAre("-not defined-"));
    EXPECT_THAT(p5("AddFieldsListBox").items(), IsEmpty());
    EXPECT_EQ(layers().back().NameField, "");
}

TEST_F(Page5, AddIsRefusedWithoutGroupOrLayerAndForALayerTheGroupHolds) {
    // No available row selected.
    p5("AddLayerButton").userClick();
    EXPECT_THAT(layers(), IsEmpty());

    // A double-click adds as the button does; the same layer again does nothing, also
    // after its menu name changed.
    p5("AvailableListBox").userDoubleClickRow(0);
    ASSERT_EQ(layers().size(), 1u);
    // Renames the entry in the record itself. The refusal that follows must therefore compare the
    // LayerName, which is still "Towns".
    layer(0).MenuName = "Places";
    addLayer("Towns");
    EXPECT_EQ(layers().size(), 1u);

    // Another group may hold it too.
    p5("NewGroupButton").userClick();
    addLayer("Towns");
    EXPECT_EQ(layers(1).size(), 1u);
    EXPECT_THAT(messages(), IsEmpty());

    // With the group list empty the page asks for a group first.
    p5("GroupNumComboBox").clear();
    addLayer("Wells");
    EXPECT_THAT(messages(), ElementsAre("You need to add a new layer group first."));
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_EQ(layers(1).size(), 1u);
}

TEST_F(Page5, SymbolKindsStoreTheKindAndSwitchTheEditors) {
    addLayer("Towns");
    struct Case {
        const char* option;
        int kind;
        bool imageControls;
    };
    // The new record starts as a circle, so the circle comes last here. Each click then changes
    // the kind; tried first, the circle would pass even if its button stored nothing.
    for (const Case& c : {Case{"RectangleStyleButton", 1, false}, Case{"ImageStyleButton", 2, true},
                          Case{"OvalStyleButton", 0, false}}) {
        p5(c.option).userClick();
        EXPECT_EQ(layer(0).SymbolKind, c.kind) << c.option;
        EXPECT_EQ(p5("ImageCommandButton").enabled(), c.imageControls) << c.option;
        EXPECT_EQ(p5("ImageFileTextBox").enabled(), c.imageControls) << c.option;
        EXPECT_EQ(p5("ChooseStyleButton").enabled(), !c.imageControls) << c.option;
    }

    // The image file survives a switch to a circle and back.
    p5("ImageStyleButton").userClick();
    // Typing is stored at once, without leaving the box. The name stays in both the record and the
    // disabled box while the symbol is a circle.
    p5("ImageFileTextBox").userType("pin.gif");
    p5("OvalStyleButton").userClick();
    EXPECT_EQ(layer(0).ImageFile, "pin.gif");
    EXPECT_EQ(p5("ImageFileTextBox").text(), "pin.gif");
    p5("ImageStyleButton").userClick();
    EXPECT_EQ(layer(0).ImageFile, "pin.gif");
    EXPECT_EQ(layer(0).SymbolKind, 2);
}

// The step is the entry number minus 10. Entry 7 gives 7 - 10 = -3, entry 0 gives -10 and entry 20
// gives 10. Entry 10 gives 0 and reads "Standard" instead of a number, and positive steps carry a
// plus sign.
TEST_F(Page5, SizeEntriesAreStepsFromMinusTenToTen) {
    addLayer("Towns");
    struct Case {
        int entry;
        const char* text;
        int step;
    };
    // "Standard" is tried last because the box already shows it after the add. Coming from entry
    // 20 it is a real change back to 0.
    for (const Case& c :
         {Case{7, "-3", -3}, Case{0, "-10", -10}, Case{20, "+10", 10}, Case{10, "Standard", 0}}) {
        p5("SizeComboBox").userSelectRow(c.entry);
        EXPECT_EQ(p5("SizeComboBox").text(), c.text);
        EXPECT_EQ(layer(0).SizeStep, c.step) << c.text;
    }
}

TEST_F(Page5, TheIconDialogStoresOnlyTheFileNameAndACancelChangesNothing) {
    addLayer("Towns");
    // Without the image symbol neither "..." nor the box stores anything.
    p5("ImageCommandButton").setEnabled(true);
    p5("ImageCommandButton").userClick();
    EXPECT_THAT(desktop->events(desktop::RecordedEvent::Kind::OpenFile), IsEmpty());
    p5("ImageFileTextBox").setText("typed.gif");
    EXPECT_EQ(layer(0).ImageFile, "");

    p5("ImageStyleButton").userClick();
    // The answer must be queued before the click, since the dialog opens and closes within it.
    // Only "pin.png" of this path reaches the record.
    desktop->queueOpenFile("/home/me/icons/pin.png");
    p5("ImageCommandButton").userClick();
    const auto dialogs = desktop->events(desktop::RecordedEvent::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    // The event's title carries the file filter: pairs of a label and a pattern, divided by bars.
    EXPECT_EQ(dialogs[0].title,
              "JPEG Files (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif|PNG Graphic (*.png)|*.png");
    EXPECT_EQ(layer(0).ImageFile, "pin.png");
    EXPECT_EQ(p5("ImageFileTextBox").text(), "pin.png");

    // An empty optional is a cancelled dialog. Both the record and the box must then keep the name
    // from the choice before.
    desktop->queueOpenFile(std::nullopt);
    p5("ImageCommandButton").userClick();
    EXPECT_EQ(layer(0).ImageFile, "pin.png");
    EXPECT_EQ(p5("ImageFileTextBox").text(), "pin.png");

    // A typed text is stored as it stands, folder and all.
    p5("ImageFileTextBox").setText("icons/pin.gif");
    EXPECT_EQ(layer(0).ImageFile, "icons/pin.gif");
}

TEST_F(Page5, AdditionalFieldsAreStoredInListOrderOnALeftButtonRelease) {
    addLayer("Towns");
    // Clicked in the order TYPE, NAME, POP, but stored as NAME, POP, TYPE. The page goes through
    // the list from the top and does not follow the clicks.
    pickFields({2, 0, 1});
    EXPECT_THAT(layer(0).AddFields, ElementsAre("NAME", "POP", "TYPE"));
    EXPECT_EQ(layer(0).AddFieldCount(), 3);

    // Another button stores nothing; the next left release stores what is selected then.
    auto& fields = p5("AddFieldsListBox");
    // Row 1 is already selected, so this click takes POP out. The release of button 2 leaves the
    // stored three as they are, and the left release then stores the remaining two.
    fields.userSelectRow(1, forms::ShiftState::Ctrl);
    fields.userMouseUp(2);
    EXPECT_EQ(layer(0).AddFieldCount(), 3);
    fields.userMouseUp(1);
    EXPECT_THAT(layer(0).AddFields, ElementsAre("NAME", "TYPE"));

    // Rows 0 and 2 are the ones still selected. Toggling both leaves nothing, and the release
    // stores an empty list.
    pickFields({0, 2});
    EXPECT_EQ(layer(0).AddFieldCount(), 0);
}

TEST_F(Page5, SelectingARowLoadsItsRecord) {
    addLayer("Towns");
    // Row 4 is the field URL, as "-not defined-" takes row 0. In the name list the same field
    // would be row 3.
    p5("URLComboBox").userSelectRow(4);
    p5("NameComboBox").userSelectRow(2);
    pickFields({1, 3});
    // Entry 13 is step 13 - 10 = 3, which shows as "+3" when the record is loaded again.
    p5("SizeComboBox").userSelectRow(13);
    p5("ImageStyleButton").userClick();
    p5("ImageFileTextBox").userType("pin.gif");
    EXPECT_EQ(layer(0).UrlField, "URL");
    EXPECT_EQ(layer(0).NameField, "TYPE");

    // Adding Wells selects it, so the editors turn from an image symbol with a file to a fresh
    // circle. What was set for Towns must not show through.
    addLayer("Wells");
    EXPECT_EQ(p5("ImageFileTextBox").text(), "");
    EXPECT_TRUE(p5("ChooseStyleButton").enabled());
    p5("RectangleStyleButton").userClick();

    // Towns and Wells now differ in fields, size, symbol and image file. Switching between them
    // shows whether each editor is loaded from the selected record.
    p5("IncludedListBox").userSelectRow(0);
    EXPECT_EQ(p5("NameTextBox").text(), "Towns");
    EXPECT_EQ(p5("NameComboBox").text(), "TYPE");
    EXPECT_EQ(p5("URLComboBox").text(), "URL");
    std::vector<int> picked;
    for (int row = 0; row < p5("AddFieldsListBox").listCount(); ++row) {
        if (p5("AddFieldsListBox").selected(row)) {
            picked.push_back(row);
        }
    }
    EXPECT_THAT(picked, ElementsAre(1, 3));
    EXPECT_EQ(p5("SizeComboBox").text(), "+3");
    EXPECT_TRUE(p5("ImageStyleButton").value());
    EXPECT_EQ(p5("ImageFileTextBox").text(), "pin.gif");
    EXPECT_FALSE(p5("ChooseStyleButton").enabled());
    EXPECT_TRUE(p5("ImageCommandButton").enabled());

    p5("IncludedListBox").userSelectRow(1);
    EXPECT_TRUE(p5("RectangleStyleButton").value());
    EXPECT_EQ(p5("ImageFileTextBox").text(), "");
    EXPECT_TRUE(p5("ChooseStyleButton").enabled());
    EXPECT_FALSE(p5("ImageCommandButton").enabled());
    EXPECT_EQ(p5("URLComboBox").text(), "-not defined-");
    EXPECT_EQ(p5("SizeComboBox").text(), "Standard");

    // The loads stored nothing into either record.
    EXPECT_EQ(layer(0).SymbolKind, 2);
    EXPECT_EQ(layer(0).SizeStep, 3);
    EXPECT_THAT(layer(0).AddFields, ElementsAre("POP", "URL"));
    EXPECT_EQ(layer(1).SymbolKind, 1);
    EXPECT_EQ(layer(1).NameField, "ID");

    // Choosing "-not defined-" again stores no URL field.
    p5("IncludedListBox").userSelectRow(0);
    p5("URLComboBox").userSelectRow(0);
    EXPECT_EQ(layer(0).UrlField, "");
}

TEST_F(Page5, RemovingMovesLaterRecordsUpWithTheirOwnColours) {
    addLayer("Towns");
    addLayer("Wells");
    addLayer("Huts");
    // Row 0 of Huts is LABEL, and entry 12 below is step 2. Together with the colours they mark
    // this record, so that it can be recognised after moving up.
    pickFields({0});
    p5("SizeComboBox").userSelectRow(12);
    // A copy, not a reference: after the removal a reference would no longer stand for the record
    // as it was.
    const PointLayer huts = layer(2);

    p5("IncludedListBox").userSelectRow(1);
    p5("RemoveLayerButton").userClick();
    ASSERT_EQ(layers().size(), 2u);
    EXPECT_THAT(p5("IncludedListBox").items(), ElementsAre("Towns", "Huts"));
    // This reference is used only up to the next add, which may move the records. The checks after
    // it call layer() again.
    const PointLayer& moved = layer(1);
    EXPECT_EQ(moved.LayerName, "Huts");
    EXPECT_EQ(moved.FillColor, huts.FillColor);
    EXPECT_EQ(moved.BorderColor, huts.BorderColor);
    EXPECT_EQ(moved.LineWidth, huts.LineWidth);
    EXPECT_EQ(moved.AddFields, huts.AddFields);
    EXPECT_EQ(moved.SizeStep, 2);

    // A new layer gets its own colours; restyling it leaves the others as they were.
    addLayer("Wells");
    // The script sets both colours and presses OK, which is what carries them into the record. It
    // captures nothing, since the outcome is read from the records afterwards.
    desktop->setModalScript("StyleSelectorForm", [](forms::Form& dialog) {
        dialog["FillColorTextBox"].setBackColor(Pink);
        dialog["BorderColorTextBox"].setBackColor(Pink);
        dialog["OKButton"].userClick();
    });
    p5("ChooseStyleButton").userClick();
    EXPECT_EQ(layer(2).FillColor, Pink);
    EXPECT_EQ(layer(2).BorderColor, Pink);
    // Towns has its own Red and Navy, Huts its own Olive and Red. A style shared between records,
    // or a row number left over from before the removal, would turn one of them Pink.
    EXPECT_EQ(layer(0).FillColor, Red);
    EXPECT_EQ(layer(0).BorderColor, Navy);
    EXPECT_EQ(layer(1).FillColor, Olive);
    EXPECT_EQ(layer(1).BorderColor, Red);
}

TEST_F(Page5, RemovingTheLastLayerEmptiesTheEditors) {
    addLayer("Towns");
    p5("ImageStyleButton").userClick();
    p5("SizeComboBox").userSelectRow(4);
    p5("IncludedListBox").userDoubleClickRow(0);
    EXPECT_THAT(layers(), IsEmpty());
    EXPECT_THAT(p5("IncludedListBox").items(), IsEmpty());
    for (const char* name : {"RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton",
                             "ImageStyleButton", "ImageCommandButton"}) {
        EXPECT_FALSE(p5(name).enabled()) << name;
    }
    EXPECT_THAT(p5("NameComboBox").items(), IsEmpty());
    EXPECT_THAT(p5("URLComboBox").items(), IsEmpty());
    EXPECT_THAT(p5("AddFieldsListBox").items(), IsEmpty());
    EXPECT_EQ(p5("NameTextBox").text(), "");
    // The size box keeps its last entry when the list runs empty: entry 4, which is step 4 - 10 =
    // -6. The lists and the name box are cleared.
    EXPECT_EQ(p5("SizeComboBox").text(), "-6");
    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Page5, ChooseOpensTheStyleDialogPresetFromTheRecord) {
    addLayer("Towns");
    bool shown = false;
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& dialog) {
        shown = true;
        // Events are off while the dialog is open and on again once it has closed, whether by OK
        // or just by hiding it. Otherwise the page would ignore every later edit.
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(context.vars.StyleCaller, 5);
        EXPECT_EQ(dialog["FillColorTextBox"].backColor(), Red);
        EXPECT_EQ(dialog["BorderColorTextBox"].backColor(), Navy);
        EXPECT_EQ(dialog["LineWidthTextBox"].text(), " 2");  // 2.5, half to even
        EXPECT_TRUE(dialog["BorderColorTextBox"].visible());
        EXPECT_EQ(dialog["FillColorLabel"].caption(), "Fill Color :");
        // These changes touch only the dialog's own boxes. The click on OK writes them to the
        // record, and the text "4" becomes the width 4.0.
        dialog["FillColorTextBox"].setBackColor(Teal);
        dialog["BorderColorTextBox"].setBackColor(Olive);
        dialog["LineWidthTextBox"].setText("4");
        dialog["OKButton"].userClick();
    });
    p5("ChooseStyleButton").userClick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(layer(0).FillColor, Teal);
    EXPECT_EQ(layer(0).BorderColor, Olive);
    EXPECT_EQ(layer(0).LineWidth, 4.0f);
    EXPECT_TRUE(context.vars.EventsEnabled);

    // A dialog closed through its title bar writes nothing and leaves the events on.
    desktop->setModalScript("StyleSelectorForm", [](forms::Form& dialog) { dialog.Hide(); });
    p5("ChooseStyleButton").userClick();
    EXPECT_EQ(layer(0).FillColor, Teal);
    EXPECT_TRUE(context.vars.EventsEnabled);

    // With the image symbol "Choose" does nothing.
    desktop->clearEvents();
    p5("ImageStyleButton").userClick();
    // The image symbol has disabled this button. Enabled by force, its click reaches the handler,
    // which must refuse by itself.
    p5("ChooseStyleButton").setEnabled(true);
    p5("ChooseStyleButton").userClick();
    EXPECT_THAT(desktop->events(desktop::RecordedEvent::Kind::Modal), IsEmpty());
}

TEST_F(Page5, ShowingAnotherGroupStoresNothingAndARecordLoadsAgainAfterwards) {
    // The new group becomes the current one with index 1, so Towns goes there and group 0 stays
    // empty.
    p5("NewGroupButton").userClick();
    addLayer("Towns");
    p5("ImageStyleButton").userClick();
    p5("ImageFileTextBox").userType("pin.gif");
    pickFields({1});

    // Showing the empty group turns the option back to the circle and clears the lists. If these
    // changes were stored, the record in group 1 would lose its kind 2, its file and its field.
    p5("GroupNumComboBox").userSelectRow(0);
    EXPECT_TRUE(p5("OvalStyleButton").value());
    EXPECT_THAT(p5("AddFieldsListBox").items(), IsEmpty());
    EXPECT_THAT(p5("URLComboBox").items(), IsEmpty());
    p5("GroupNumComboBox").userSelectRow(1);
    EXPECT_EQ(layer(0, 1).SymbolKind, 2);
    EXPECT_EQ(layer(0, 1).ImageFile, "pin.gif");
    EXPECT_THAT(layer(0, 1).AddFields, ElementsAre("POP"));

    // The record was read above before any row was selected. Selecting the row now loads it, which
    // brings the symbol, the file and the chosen field back into the editors.
    p5("IncludedListBox").userSelectRow(0);
    EXPECT_TRUE(p5("ImageStyleButton").value());
    EXPECT_EQ(p5("ImageFileTextBox").text(), "pin.gif");
    EXPECT_TRUE(p5("AddFieldsListBox").selected(1));
}

TEST_F(Page5, NothingIsStoredWhileEventsAreOffOrNoRowIsSelected) {
    addLayer("Towns");
    addLayer("Wells");
    p5("IncludedListBox").userSelectRow(0);
    // A copy of the record as it was. A reference would follow any change and compare equal to
    // itself.
    const PointLayer before = layer(0);
    // The text passed in is added to each failure message, so it is clear which of the two passes
    // broke.
    auto expectUnchanged = [&](const char* when) {
        const PointLayer& r = layer(0);
        EXPECT_EQ(r.NameField, before.NameField) << when;
        EXPECT_EQ(r.UrlField, before.UrlField) << when;
        EXPECT_EQ(r.AddFields, before.AddFields) << when;
        EXPECT_EQ(r.SymbolKind, before.SymbolKind) << when;
        EXPECT_EQ(r.SizeStep, before.SizeStep) << when;
        EXPECT_EQ(r.ImageFile, before.ImageFile) << when;
        EXPECT_EQ(layers().size(), 2u) << when;
    };
    // Goes once through the editors and ends with Remove. The record count of 2 in expectUnchanged
    // shows that the removal was refused as well.
    auto edit = [&] {
        p5("NameComboBox").userSelectRow(1);
        p5("URLComboBox").userSelectRow(2);
        pickFields({0, 1});
        p5("SizeComboBox").userSelectRow(3);
        p5("ImageStyleButton").userClick();
        p5("ImageFileTextBox").setText("x.gif");
        p5("ChooseStyleButton").userClick();
        p5("RemoveLayerButton").userClick();
    };

    context.vars.EventsEnabled = false;
    edit();
    expectUnchanged("events off");
    EXPECT_THAT(desktop->events(desktop::RecordedEvent::Kind::Modal), IsEmpty());

    context.vars.EventsEnabled = true;
    // Index -1 means that no row is selected. Events are on again in this pass, so only the
    // missing selection keeps the records unchanged.
    p5("IncludedListBox").setListIndex(-1);
    // The first pass moved the option to the image symbol although nothing was stored. Setting it
    // back to the circle makes the image click in edit() a change again.
    p5("OvalStyleButton").userClick();
    edit();
    expectUnchanged("no row");
    EXPECT_THAT(desktop->events(desktop::RecordedEvent::Kind::Modal), IsEmpty());
}

using Page5HostSizes = WizardFixture;

TEST_F(Page5HostSizes, AMarkerOutlineBeyondSinglePrecisionIsHeldAtItsLargest) {
    // 1e300 is a valid double but far beyond the largest float, about 3.4e38. In C++ the plain
    // conversion of such a value is undefined, so the width has to be limited before it is stored.
    // The colours are read as usual.
    map->addLayer("Giant", host::ShapePoint)
        .field("NAME")
        .marker(Red, Navy, 1e300)
        .feature(fake::point(1, 1), {"G"});
    StartWizard(context);
    PrepareStep5Page(context);
    auto& page = context.form<ArcGisConverterStep5Form>();
    page["AvailableListBox"].userSelectRow(0);
    page["AddLayerButton"].userClick();
    // Taken after the add, and it refers to the vector itself, so it sees the new record. The size
    // is asserted before the first element is read.
    const auto& layers = context.vars.PointLayers.Groups.at(0).Layers;
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].BorderColor, Navy);
    EXPECT_EQ(layers[0].LineWidth, FLT_MAX);
}

}  // namespace
}  // namespace qv::test
