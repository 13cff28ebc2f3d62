// Design-time state of pages 2 to 5 and the style dialog that their handlers rely on: focus
// order, the controls that start disabled, option groups, the editable and multi-selection
// lists and the two-page tab control of page 2.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ConverterContext.h"
#include "tests/support/TestDesktop.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"
#include "wizard/ArcGisConverterStep5Form.h"
#include "wizard/StyleSelectorForm.h"

namespace qv {
namespace {

using forms::ControlKind;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The controls that take the focus, in the order Tab visits them.
std::vector<std::string> focusOrder(const forms::Form& form) {
    // Nothing is sorted here: the names come out in the order of form.controls(), so that order is
    // what the tests compare with the design.
    std::vector<std::string> names;
    for (const auto& control : form.controls()) {
        const ControlKind kind = control->kind();
        // Labels, frames and tab controls are dropped by their kind, other controls only when they
        // are disabled. Visibility plays no part, but ControlsThatStartDisabled checks separately
        // that the controls are visible.
        if (kind != ControlKind::Label && kind != ControlKind::Frame &&
            kind != ControlKind::MultiPage && control->enabled()) {
            names.push_back(control->name());
        }
    }
    return names;
}

// Works on its own copy of the list and keeps the order of the remaining names. A name that is not
// in the list is ignored, so a misspelt one leaves the real control in the expected order and the
// comparison fails.
std::vector<std::string> without(std::vector<std::string> names,
                                 std::initializer_list<const char*> disabled) {
    for (const char* name : disabled) {
        std::erase(names, name);
    }
    return names;
}

// Gives each test a new context on a test desktop. No wizard is started and no page is prepared,
// so the forms still hold their design-time values when a test asks for them.
class PageControls : public ::testing::Test {
protected:
    ConverterContext context{test::makeTestDesktop()};
};

TEST_F(PageControls, FocusOrderFollowsTheDesign) {
    // Disabled controls take no focus, so they drop out of the order at design time.
    EXPECT_THAT(focusOrder(context.form<ArcGisConverterStep3Form>()),
                ElementsAreArray(without(
                    {"GroupNumComboBox", "GroupNameTextBox", "NewGroupButton", "RemoveGroupButton",
                     "AvailableListBox", "AddLayerButton", "IncludedListBox", "RemoveLayerButton",
                     "NameTextBox", "NameComboBox", "OpacityComboBox", "CurrentStyleButton",
                     "CustomStyleButton", "ChooseStyleButton", "URLComboBox", "NextButton",
                     "BackButton", "CancelButton", "HelpButton"},
                    {"RemoveGroupButton", "RemoveLayerButton", "CurrentStyleButton",
                     "CustomStyleButton", "ChooseStyleButton"})));
    // Unlike on page 3, the navigation buttons come first in the order here. Of the 23 names, 8
    // start disabled, which leaves 15 to compare.
    EXPECT_THAT(
        focusOrder(context.form<ArcGisConverterStep5Form>()),
        ElementsAreArray(without(
            {"NextButton",         "BackButton",           "CancelButton",     "HelpButton",
             "GroupNumComboBox",   "GroupNameTextBox",     "NewGroupButton",   "RemoveGroupButton",
             "AvailableListBox",   "AddLayerButton",       "IncludedListBox",  "RemoveLayerButton",
             "NameTextBox",        "NameComboBox",         "URLComboBox",      "AddFieldsListBox",
             "OvalStyleButton",    "RectangleStyleButton", "ImageStyleButton", "ImageFileTextBox",
             "ImageCommandButton", "SizeComboBox",         "ChooseStyleButton"},
            {"RemoveGroupButton", "RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton",
             "ImageStyleButton", "ImageFileTextBox", "ImageCommandButton", "ChooseStyleButton"})));
    // The two colour text boxes of this dialog are missing from the order because they start
    // disabled.
    EXPECT_THAT(focusOrder(context.form<StyleSelectorForm>()),
                ElementsAre("OKButton", "CancelButton", "LineWidthTextBox", "FillColorButton",
                            "BorderColorButton"));
}

// Compares the whole set of disabled controls for each form, so a control that is disabled
// unexpectedly fails the test just as one that is unexpectedly enabled does.
TEST_F(PageControls, ControlsThatStartDisabled) {
    // The cases hold references to forms obtained from the fixture's context, so the context must
    // outlive this array, as it does for the length of a test.
    const struct {
        forms::Form& form;
        std::vector<std::string> disabled;
    } cases[] = {
        {context.form<ArcGisConverterStep2Form>(),
         {"RemoveServiceButton", "NewServerCommandButton", "RemoveServerCommandButton",
          "CapabilityButton", "AddImageButton", "RemoveImageButton", "AddPolygonButton",
          "RemovePolygonButton", "CurrentStyleButton", "CustomStyleButton", "ChooseStyleButton"}},
        {context.form<ArcGisConverterStep3Form>(),
         {"RemoveGroupButton", "RemoveLayerButton", "CurrentStyleButton", "CustomStyleButton",
          "ChooseStyleButton"}},
        {context.form<ArcGisConverterStep4Form>(),
         {"RemoveGroupButton", "RemoveLayerButton", "CurrentStyleButton", "CustomStyleButton",
          "ChooseStyleButton"}},
        {context.form<ArcGisConverterStep5Form>(),
         {"RemoveGroupButton", "RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton",
          "ImageStyleButton", "ImageFileTextBox", "ImageCommandButton", "ChooseStyleButton"}},
        {context.form<StyleSelectorForm>(), {"FillColorTextBox", "BorderColorTextBox"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> disabled;
        for (const auto& control : c.form.controls()) {
            // Even a disabled control has to be visible: the forms grey out what cannot be used
            // yet instead of hiding it.
            EXPECT_TRUE(control->visible()) << c.form.name() << " " << control->name();
            if (!control->enabled()) {
                disabled.push_back(control->name());
            }
        }
        // The order is ignored here, since FocusOrderFollowsTheDesign deals with positions.
        EXPECT_THAT(disabled, ::testing::UnorderedElementsAreArray(c.disabled)) << c.form.name();
    }
}

// Selecting a button must clear the others of its own group and nothing else. Page 2 has two such
// groups, so the test changes one and then the other, and each time checks that the untouched
// group kept its choice.
TEST_F(PageControls, OptionGroupsAreSeparate) {
    auto& page2 = context.form<ArcGisConverterStep2Form>();
    EXPECT_TRUE(page2["ArcIMSButton"].value());
    EXPECT_TRUE(page2["CurrentStyleButton"].value());
    page2["LocalImagesButton"].setValue(true);
    EXPECT_FALSE(page2["ArcIMSButton"].value());
    EXPECT_TRUE(page2["CurrentStyleButton"].value());
    // CustomStyleButton starts disabled, yet setting its value from code still selects it and
    // clears CurrentStyleButton.
    page2["CustomStyleButton"].setValue(true);
    EXPECT_FALSE(page2["CurrentStyleButton"].value());
    EXPECT_TRUE(page2["LocalImagesButton"].value());

    auto& page5 = context.form<ArcGisConverterStep5Form>();
    EXPECT_TRUE(page5["OvalStyleButton"].value());
    // This group has three buttons; RectangleStyleButton was never selected and must stay off when
    // the choice moves from oval to image.
    page5["ImageStyleButton"].setValue(true);
    EXPECT_FALSE(page5["OvalStyleButton"].value());
    EXPECT_FALSE(page5["RectangleStyleButton"].value());
}

TEST_F(PageControls, Page2TabControlHoldsBothModes) {
    auto& page = context.form<ArcGisConverterStep2Form>();
    auto& tabs = page["MultiPageControl"];
    // Stops the test if the count is wrong, because the captions below are read by page index.
    ASSERT_EQ(tabs.pageCount(), 2);
    EXPECT_EQ(tabs.pageCaption(ArcGisConverterStep2Form::ImageServerPage), "Image Servers");
    EXPECT_EQ(tabs.pageCaption(ArcGisConverterStep2Form::LocalImagePage), "Local Images");
    EXPECT_EQ(tabs.page(), ArcGisConverterStep2Form::ImageServerPage);
    for (const char* name :
         {"ServiceCaptionTextBox", "ServerOpacityComboBox", "CapabilityButton"}) {
        // A control stores the name of its container and the tab page separately. Both are
        // checked, since a control with the right container could still sit on the wrong page.
        EXPECT_EQ(page[name].container(), "MultiPageControl") << name;
        EXPECT_EQ(page[name].containerPage(), ArcGisConverterStep2Form::ImageServerPage) << name;
    }
    for (const char* name : {"AvailableImageLayersComboBox", "IncludedPolygonsListBox",
                             "OpacityComboBox", "ChooseStyleButton"}) {
        EXPECT_EQ(page[name].container(), "MultiPageControl") << name;
        EXPECT_EQ(page[name].containerPage(), ArcGisConverterStep2Form::LocalImagePage) << name;
    }
    // These buttons belong to a frame and not to a tab page, so they do not depend on which of the
    // two tabs is in front.
    EXPECT_EQ(page["ArcIMSButton"].container(), "ImageLoadingFrame");
    EXPECT_EQ(page["BrowseGeographyButton"].container(), "ImageLoadingFrame");
    EXPECT_EQ(page["ProjectionTextBox"].text(), "4326");

    // Only the server opacity takes typed text.
    page["ServerOpacityComboBox"].userSetText("0.35");
    EXPECT_EQ(page["ServerOpacityComboBox"].text(), "0.35");
    // This list accepts only its own rows, so the typed text is refused and the box stays empty.
    page["OutputComboBox"].userSetText("TIFF");
    EXPECT_EQ(page["OutputComboBox"].text(), "");
}

// Rows are selected the way a user would do it, because the multi-selection mode only shows in how
// clicks combine.
TEST_F(PageControls, Page5AdditionalFieldsSelectSeveralRows) {
    auto& fields = context.form<ArcGisConverterStep5Form>()["AddFieldsListBox"];
    for (const char* name : {"A", "B", "C"}) {
        fields.addItem(name);
    }
    fields.userSelectRow(2);
    // With Ctrl held, the click adds row 0 to the selection instead of replacing row 2. The count
    // of 2 also shows that row 1 between them was not included.
    fields.userSelectRow(0, forms::ShiftState::Ctrl);
    EXPECT_EQ(fields.selectedCount(), 2);
    EXPECT_TRUE(fields.selected(0));
    EXPECT_TRUE(fields.selected(2));
}

TEST_F(PageControls, StyleDialogStartsInItsDesignState) {
    auto& dialog = context.form<StyleSelectorForm>();
    EXPECT_EQ(dialog.caption(), "Style Selection");
    // Asking the context for the form loads it without showing it.
    EXPECT_FALSE(dialog.visible());
    EXPECT_TRUE(dialog["OKButton"].isDefault());
    // CancelButton is deliberately checked as not being the form's cancel button, so the Esc key
    // is not tied to it, whereas OKButton is the default one.
    EXPECT_FALSE(dialog["CancelButton"].isCancel());
    EXPECT_EQ(dialog["LineWidthTextBox"].text(), "");
    // The limit is compared with the form's own constant, so changing WidthDigits needs no change
    // here.
    EXPECT_EQ(dialog["LineWidthTextBox"].maxLength(), StyleSelectorForm::WidthDigits);
}

}  // namespace
}  // namespace qv
