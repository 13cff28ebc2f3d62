// Layout of pages 2 to 5 and the style dialog: everything inside its container, no overlaps,
// captions with room, and the navigation row at one place on every page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ConverterContext.h"
#include "tests/support/TestDesktop.h"
#include "tests/wizard/LayoutCheck.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"
#include "wizard/ArcGisConverterStep5Form.h"
#include "wizard/StyleSelectorForm.h"

namespace qv {
namespace {

using forms::ControlKind;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

TEST(LayoutCheck, FindsEachKindOfSlip) {
    forms::Form form("Sample", "Sample", 200, 100);
    form.add("Box", ControlKind::Frame, {10, 10, 120, 80}).setCaption("Box");
    form.add("UnderCaption", ControlKind::TextBox, {4, 4, 50, 20}, "Box");
    form.add("Outside", ControlKind::TextBox, {90, 30, 50, 20}, "Box");
    form.add("First", ControlKind::TextBox, {150, 10, 40, 20});
    form.add("Second", ControlKind::TextBox, {160, 20, 30, 20});
    form.add("Short", ControlKind::CommandButton, {150, 60, 40, 26}).setCaption("Remove");
    auto& hidden = form.add("Hidden", ControlKind::TextBox, {150, 10, 40, 20});
    hidden.setVisible(false);

    const auto problems = test::layoutProblems(form);
    ASSERT_THAT(problems, SizeIs(4));
    EXPECT_THAT(problems[0], HasSubstr("UnderCaption"));
    EXPECT_THAT(problems[1], HasSubstr("Outside"));
    EXPECT_THAT(problems[2], HasSubstr("cuts off its caption \"Remove\""));
    EXPECT_THAT(problems[3], HasSubstr("First {150, 10, 40, 20} overlaps Second"));
}

TEST(LayoutCheck, SeparatesThePagesOfAMultipage) {
    forms::Form form("Sample", "Sample", 200, 100);
    auto& tabs = form.add("Tabs", ControlKind::MultiPage, {0, 0, 200, 100});
    tabs.addPage("One");
    tabs.addPage("Two");
    form.add("OnFirst", ControlKind::TextBox, {10, 10, 50, 20}, "Tabs", 0);
    form.add("OnSecond", ControlKind::TextBox, {10, 10, 50, 20}, "Tabs", 1);
    EXPECT_THAT(test::layoutProblems(form), IsEmpty());

    form.add("OnNoPage", ControlKind::TextBox, {100, 10, 50, 20}, "Tabs", 2);
    EXPECT_THAT(test::layoutProblems(form), SizeIs(1));
}

class PageLayout : public ::testing::Test {
protected:
    ConverterContext context{test::makeTestDesktop()};
};

TEST_F(PageLayout, EveryFormIsTidy) {
    EXPECT_THAT(test::layoutProblems(context.form<ArcGisConverterStep2Form>()), IsEmpty());
    EXPECT_THAT(test::layoutProblems(context.form<ArcGisConverterStep3Form>()), IsEmpty());
    EXPECT_THAT(test::layoutProblems(context.form<ArcGisConverterStep4Form>()), IsEmpty());
    EXPECT_THAT(test::layoutProblems(context.form<ArcGisConverterStep5Form>()), IsEmpty());
    EXPECT_THAT(test::layoutProblems(context.form<StyleSelectorForm>()), IsEmpty());
}

TEST_F(PageLayout, NavigationRowIsTheSameOnEveryPage) {
    std::vector<forms::Form*> pages{
        &context.form<ArcGisConverterStep2Form>(), &context.form<ArcGisConverterStep3Form>(),
        &context.form<ArcGisConverterStep4Form>(), &context.form<ArcGisConverterStep5Form>()};
    const forms::Form& first = *pages.front();
    const forms::Rect help = first["HelpButton"].rect();
    for (const char* name : {"HelpButton", "CancelButton", "BackButton", "NextButton"}) {
        const forms::Rect r = first[name].rect();
        EXPECT_EQ(r.top, help.top) << name;
        EXPECT_EQ(r.width, help.width) << name;
        EXPECT_EQ(r.height, help.height) << name;
        for (const forms::Form* page : pages) {
            EXPECT_EQ((*page)[name].rect(), r) << page->name() << " " << name;
            EXPECT_TRUE((*page)[name].container().empty()) << page->name() << " " << name;
        }
    }
}

}  // namespace
}  // namespace qv
