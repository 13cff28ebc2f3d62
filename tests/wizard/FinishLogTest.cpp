// Finish and the progress log as the user sees them: when the window is repainted and Close
// can be pressed while the export runs, and a second export into a log left open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ConvertionLogForm.h"
#include "core/Inventory.h"
#include "tests/wizard/WizardFixture.h"

namespace qv::test {
namespace {

using ::testing::StartsWith;

constexpr const char* FirstOpeningLine = "ArcMAP to Quarvel XML Converter v.1.1";
constexpr const char* LastClosingLine = "See User's Manual for customization options.";

class FinishLog : public WizardFixture {
protected:
    void SetUp() override { buildMap(); }

    // One wizard run from the welcome box's Continue to Finish on page 6.
    void exportOnce() {
        continueFromWelcomeBox();
        on(1, "NextButton").userClick();
        PrepareStep6Page(context);
        page6().Frame().setVisible(true);
        page6()["ProjectLocationTextBox"].setText(folder + "/");
        page6()["FinshButton"].userClick();
    }
    std::size_t refreshes() const {
        return desktop->events(desktop::RecordedEvent::Kind::Refresh).size();
    }
};

TEST_F(FinishLog, OpeningLinesAreRepaintedBeforeTheWritersAndCloseWaitsForTheEnd) {
    // What the log held, and what the user could do, each time a line was added.
    struct Seen {
        std::string line;
        std::size_t refreshesBefore;
        bool closeEnabled;
    };
    std::vector<Seen> seen;
    auto& log = context.form<ConvertionLogForm>();
    std::size_t count = 0;
    log.setObserver([&](forms::Control* control, forms::Property what) {
        if (control != &log.ListBox() || what != forms::Property::List) {
            return;
        }
        const auto& items = log.ListBox().items();
        if (items.size() > count) {
            seen.push_back({items.back(), refreshes(), log.CloseButton().enabled()});
        }
        count = items.size();
    });
    exportOnce();
    log.setObserver(nullptr);

    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0].line, FirstOpeningLine);
    EXPECT_THAT(seen[2].line, StartsWith("Conversion started "));
    EXPECT_EQ(seen[2].refreshesBefore, seen[0].refreshesBefore);  // no repaint among them
    EXPECT_EQ(seen[3].line, "Writing layers.xml file ... ");
    EXPECT_EQ(seen[3].refreshesBefore, seen[0].refreshesBefore + 1);
    EXPECT_EQ(seen.back().line, LastClosingLine);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.closeEnabled) << s.line;
    }
    EXPECT_TRUE(log.CloseButton().enabled());
    EXPECT_TRUE(context.vars.EventsEnabled);
}

TEST_F(FinishLog, ASecondExportAddsItsLinesBelowTheFirstAndCloseStillWorks) {
    exportOnce();
    auto* log = context.loaded<ConvertionLogForm>();
    ASSERT_NE(log, nullptr);
    const auto first = log->ListBox().items();
    ASSERT_EQ(first.back(), LastClosingLine);

    exportOnce();
    ASSERT_EQ(context.loaded<ConvertionLogForm>(), log);  // the same window, still open
    const auto both = log->ListBox().items();
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    EXPECT_EQ(both[first.size()], FirstOpeningLine);
    EXPECT_EQ(both.back(), LastClosingLine);
    // Both runs wrote the same files: the lines between the dates are the same.
    for (std::size_t i = 3; i + 5 < first.size(); ++i) {
        EXPECT_EQ(both[first.size() + i], first[i]) << i;
    }

    log->CloseButton().userClick();
    EXPECT_EQ(context.loaded<ConvertionLogForm>(), nullptr);
    EXPECT_FALSE(frameVisible("ConvertionLogForm"));
    exportOnce();
    ASSERT_NE(context.loaded<ConvertionLogForm>(), nullptr);
    EXPECT_EQ(context.loaded<ConvertionLogForm>()->ListBox().items().front(), FirstOpeningLine);
}

}  // namespace
}  // namespace qv::test
