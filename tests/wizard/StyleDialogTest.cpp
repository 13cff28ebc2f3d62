// The style dialog (presets, OK and Cancel for every caller, the width filters, the colour
// chooser, a close through the title bar) and the layer style options shared by the pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/wizard/WizardFixture.h"
#include "wizard/LayerStyle.h"
#include "wizard/StyleSelectorForm.h"
#include "wizard/WizardPage.h"

namespace qv::test {
namespace {

using Kind = desktop::RecordedEvent::Kind;

const Rgb Olive = Rgb::fromComponents(128, 128, 0);
const Rgb Pink = Rgb::fromComponents(255, 192, 203);
const Rgb Gold = Rgb::fromComponents(255, 215, 0);

class StyleDialog : public WizardFixture {
protected:
    StyleSelectorForm& dialog() { return context.form<StyleSelectorForm>(); }

    // Selects a row of a page's list without running the page's own handlers, so that only
    // the dialog is under test here.
    void selectQuietly(int page, const char* list, int rows, int row) {
        auto& control = wizardPage(context, page)[list];
        control.onClick = nullptr;
        control.onChange = nullptr;
        control.clear();
        for (int i = 0; i < rows; ++i) {
            control.addItem("row " + std::to_string(i));
        }
        control.setListIndex(row);
    }

    // Two records on the caller's page, the second one selected, each with colours of its own:
    // fill Red, outline Navy, width 2.5.
    void twoRecordsFor(int caller) {
        auto& v = context.vars;
        if (caller == 1) {
            v.BaseLayer.FillColor = Red;
            v.BaseLayer.BorderColor = Navy;
            v.BaseLayer.LineWidth = 2.5f;
        } else if (caller == 2) {
            v.Background.Polygons.resize(2);
            for (auto& p : v.Background.Polygons) {
                p.FillColor = Red, p.BorderColor = Navy, p.LineWidth = 2.5f;
            }
            selectQuietly(2, "IncludedPolygonsListBox", 2, 1);
        } else {
            v.AreaLayers.Groups.resize(1);
            v.LineLayers.Groups.resize(1);
            v.PointLayers.Groups.resize(1);
            v.AreaLayers.Groups[0].Layers.resize(2);
            v.LineLayers.Groups[0].Layers.resize(2);
            v.PointLayers.Groups[0].Layers.resize(2);
            for (auto& l : v.AreaLayers.Groups[0].Layers) {
                l.FillColor = Red, l.BorderColor = Navy, l.LineWidth = 2.5f;
            }
            for (auto& l : v.LineLayers.Groups[0].Layers) {
                l.LineColor = Red, l.LineWidth = 2.5f;
            }
            for (auto& l : v.PointLayers.Groups[0].Layers) {
                l.FillColor = Red, l.BorderColor = Navy, l.LineWidth = 2.5f;
            }
            selectQuietly(caller, "GroupNumComboBox", 1, 0);
            selectQuietly(caller, "IncludedListBox", 2, 1);
        }
        v.EventsEnabled = true;
    }

    // Fill, outline and width of the caller's record `index` (line layers: line colour and
    // no outline).
    struct Style {
        Colour fill;
        Colour border;
        float width;
    };
    Style styleOf(int caller, int index) {
        auto& v = context.vars;
        const auto i = static_cast<std::size_t>(index);
        switch (caller) {
            case 1:
                return {v.BaseLayer.FillColor, v.BaseLayer.BorderColor, v.BaseLayer.LineWidth};
            case 2: {
                const auto& r = v.Background.Polygons[i];
                return {r.FillColor, r.BorderColor, r.LineWidth};
            }
            case 3: {
                const auto& r = v.AreaLayers.Groups[0].Layers[i];
                return {r.FillColor, r.BorderColor, r.LineWidth};
            }
            case 4: {
                const auto& r = v.LineLayers.Groups[0].Layers[i];
                return {r.LineColor, std::nullopt, r.LineWidth};
            }
            default: {
                const auto& r = v.PointLayers.Groups[0].Layers[i];
                return {r.FillColor, r.BorderColor, r.LineWidth};
            }
        }
    }

    void open(int caller) {
        auto& v = context.vars;
        switch (caller) {
            case 1:
                return openStyleDialog(context, v.BaseLayer);
            case 2:
                return openStyleDialog(context, v.Background.Polygons[1]);
            case 3:
                return openStyleDialog(context, v.AreaLayers.Groups[0].Layers[1]);
            case 4:
                return openStyleDialog(context, v.LineLayers.Groups[0].Layers[1]);
            default:
                return openStyleDialog(context, v.PointLayers.Groups[0].Layers[1]);
        }
    }

    void expectStandardLayout() {
        auto& d = dialog();
        EXPECT_EQ(d["FillColorLabel"].caption(), "Fill Color :");
        EXPECT_EQ(d["BorderColorLabel"].caption(), "Outline Color :");
        EXPECT_EQ(d["BorderLineLabel"].caption(), "Outline Width :");
        for (const char* name : {"BorderColorTextBox", "BorderColorButton", "BorderColorLabel"}) {
            EXPECT_TRUE(d[name].visible()) << name;
        }
    }
};

struct CallerCase {
    int caller;
    bool ok;
};

class StyleDialogByCaller : public StyleDialog, public ::testing::WithParamInterface<CallerCase> {};

TEST_P(StyleDialogByCaller, PresetsThenOkWritesOnlyTheSelectedRecordAndCancelNothing) {
    const auto [caller, ok] = GetParam();
    const bool line = caller == 4;
    twoRecordsFor(caller);
    bool ran = false;
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& d) {
        ran = true;
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(context.vars.StyleCaller, caller);
        EXPECT_EQ(d["FillColorTextBox"].backColor(), Red);
        // Half to even; pages 2 to 5 show a sign blank.
        EXPECT_EQ(d["LineWidthTextBox"].text(), caller == 1 ? "2" : " 2");
        EXPECT_EQ(d["FillColorLabel"].caption(), line ? "Line Color :" : "Fill Color :");
        EXPECT_EQ(d["BorderLineLabel"].caption(), line ? "Line Width :" : "Outline Width :");
        EXPECT_EQ(d["BorderColorTextBox"].visible(), !line);
        EXPECT_EQ(d["BorderColorButton"].visible(), !line);
        EXPECT_EQ(d["BorderColorLabel"].visible(), !line);
        if (!line) {
            EXPECT_EQ(d["BorderColorTextBox"].backColor(), Navy);
            desktop->queueColor(Gold);
            d["BorderColorButton"].userClick();
        }
        desktop->queueColor(Olive);
        d["FillColorButton"].userClick();
        EXPECT_EQ(d["LineWidthTextBox"].userType("5"), 1);
        d[ok ? "OKButton" : "CancelButton"].userClick();
        EXPECT_FALSE(d.visible());
    });
    open(caller);
    ASSERT_TRUE(ran);

    const auto written = styleOf(caller, caller == 1 ? 0 : 1);
    if (ok) {
        EXPECT_EQ(written.fill, Olive);
        EXPECT_EQ(written.border, line ? Colour{} : Colour{Gold});
        EXPECT_FLOAT_EQ(written.width, 25.f);  // " 2" then "5"; "2" then "5" on page 1
    } else {
        EXPECT_EQ(written.fill, Red);
        EXPECT_EQ(written.border, line ? Colour{} : Colour{Navy});
        EXPECT_FLOAT_EQ(written.width, 2.5f);
    }
    if (caller != 1) {
        // The other record owns its colours: untouched either way.
        const auto other = styleOf(caller, 0);
        EXPECT_EQ(other.fill, Red);
        EXPECT_FLOAT_EQ(other.width, 2.5f);
    }
    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_EQ(context.vars.StyleCaller, caller);  // kept after the dialog closed
    // Hidden, not discarded, and in the standard layout for the next opening.
    ASSERT_NE(context.loaded<StyleSelectorForm>(), nullptr);
    expectStandardLayout();
}

INSTANTIATE_TEST_SUITE_P(Callers, StyleDialogByCaller,
                         ::testing::Values(CallerCase{1, true}, CallerCase{1, false},
                                           CallerCase{2, true}, CallerCase{2, false},
                                           CallerCase{3, true}, CallerCase{3, false},
                                           CallerCase{4, true}, CallerCase{4, false},
                                           CallerCase{5, true}, CallerCase{5, false}),
                         [](const auto& param) {
                             return "Page" + std::to_string(param.param.caller) +
                                    (param.param.ok ? "Ok" : "Cancel");
                         });

TEST_F(StyleDialog, OkAtOnceKeepsTheColoursAndStoresTheShownWholeWidth) {
    twoRecordsFor(3);
    auto& record = context.vars.AreaLayers.Groups[0].Layers[1];
    desktop->setModalScript("StyleSelectorForm", [](forms::Form& d) { d["OKButton"].userClick(); });
    for (const auto& [width, stored] : {std::pair{2.5f, 2.f}, {3.5f, 4.f}, {0.4f, 0.f}}) {
        record.LineWidth = width;
        openStyleDialog(context, record);
        EXPECT_EQ(record.FillColor, Red);
        EXPECT_EQ(record.BorderColor, Navy);
        EXPECT_FLOAT_EQ(record.LineWidth, stored) << width;
    }
}

TEST_F(StyleDialog, OkWithoutASelectedRecordWritesNothing) {
    twoRecordsFor(3);
    auto& included = wizardPage(context, 3)["IncludedListBox"];
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& d) {
        included.setListIndex(-1);
        d["LineWidthTextBox"].setText("9");
        d["OKButton"].userClick();
    });
    openStyleDialog(context, context.vars.AreaLayers.Groups[0].Layers[1]);
    EXPECT_FLOAT_EQ(styleOf(3, 1).width, 2.5f);
    EXPECT_TRUE(context.vars.EventsEnabled);
}

TEST(StyleWidth, ReadingTheWidthBox) {
    const std::pair<const char*, float> cases[] = {
        {"", 0.f},          {" 7", 7.f},     {"12", 12.f},         {"1 2\t3\n", 123.f},
        {"12abc", 12.f},    {"abc", 0.f},    {"2.5", 2.5f},        {"-3", -3.f},
        {"1e400", FLT_MAX}, {"1e-400", 0.f}, {"999999", 999999.f},
    };
    for (const auto& [text, width] : cases) {
        EXPECT_FLOAT_EQ(StyleSelectorForm::readWidth(text), width) << '"' << text << '"';
    }
}

TEST(StyleWidth, TheWidthTextRoundsHalvesToEven) {
    const std::tuple<float, bool, const char*> cases[] = {
        {1.5f, false, "2"}, {2.5f, true, " 2"},  {3.5f, true, " 4"},
        {0.4f, true, " 0"}, {-0.4f, true, " 0"}, {-3.f, true, "-3"},
    };
    for (const auto& [width, blank, text] : cases) {
        EXPECT_EQ(styleWidthText(width, blank), text) << width;
    }
}

TEST_F(StyleDialog, TheWidthBoxTakesOnlyMainKeyboardDigits) {
    auto& box = dialog()["LineWidthTextBox"];
    for (bool events : {false, true}) {  // the filters ignore EventsEnabled
        context.vars.EventsEnabled = events;
        box.setText("");
        for (int key = 48; key <= 57; ++key) {
            box.setText("");
            EXPECT_TRUE(box.userKey(key)) << key;
            EXPECT_EQ(box.text(), std::string(1, static_cast<char>(key))) << key;
        }
        box.setText("42");
        // Keypad digits, Backspace, Delete, the arrows, point, minus, a letter, Escape, a key
        // without a code of its own (a letter outside ASCII).
        for (int key : {96, 101, 105, 8, 46, 37, 38, 39, 40, 190, 110, 189, 109, 65, 27, 229}) {
            EXPECT_FALSE(box.userKey(key)) << key;
        }
        EXPECT_EQ(box.text(), "42");
        // A character that reaches the press filter with a digit's key code is refused too.
        int keyCode = 49;
        int ch = '.';
        EXPECT_FALSE(box.filterKey(keyCode, 0, ch));
    }
    box.setText("");
    box.userType("12345678");
    EXPECT_EQ(box.text(), "123456");  // at most WidthDigits digits
}

TEST_F(StyleDialog, ACancelledColourChooserKeepsTheSwatch) {
    auto& swatch = dialog()["FillColorTextBox"];
    swatch.setBackColor(Teal);
    desktop->queueColor(std::nullopt);
    dialog()["FillColorButton"].userClick();
    EXPECT_EQ(swatch.backColor(), Teal);
    // The chooser starts from the swatch's colour.
    const auto chooser = desktop->events(Kind::ChooseColor);
    ASSERT_EQ(chooser.size(), 1u);
    EXPECT_EQ(chooser[0].text, std::to_string(Teal.packed));
    EXPECT_THAT(desktop->events(Kind::MessageBox), ::testing::IsEmpty());
}

TEST_F(StyleDialog, ATitleBarCloseWritesNothingAndTheNextOpeningStartsAfresh) {
    for (int caller : {1, 2, 4}) {
        SCOPED_TRACE(caller);
        twoRecordsFor(caller);
        desktop->setModalScript("StyleSelectorForm", [&](forms::Form& d) {
            desktop->queueColor(Olive);
            d["FillColorButton"].userClick();
            d["LineWidthTextBox"].userType("9");
            d.Hide();  // the title bar's close
        });
        open(caller);
        EXPECT_EQ(styleOf(caller, caller == 1 ? 0 : 1).fill, Red);
        EXPECT_FLOAT_EQ(styleOf(caller, caller == 1 ? 0 : 1).width, 2.5f);
        // Every page gets its events back, pages 1 and 2 included.
        EXPECT_TRUE(context.vars.EventsEnabled);
        EXPECT_EQ(context.loaded<StyleSelectorForm>(), nullptr);
    }
    // After a close from page 4 the next opening (page 3) has every row and caption back.
    twoRecordsFor(3);
    desktop->setModalScript("StyleSelectorForm", [&](forms::Form& d) {
        EXPECT_EQ(d["BorderColorTextBox"].backColor(), Navy);
        expectStandardLayout();
        d["CancelButton"].userClick();
    });
    open(3);
}

// --- The style options of the pages, on a form with just the three style controls ---

class StyleOptions : public ::testing::Test {
protected:
    StyleOptions() : page(std::make_shared<forms::Form>("Page", "Page", 300, 200)) {
        page->add("CurrentStyleButton", forms::ControlKind::OptionButton, {8, 8, 200, 20})
            .setValue(true);
        page->add("CustomStyleButton", forms::ControlKind::OptionButton, {8, 32, 200, 20});
        page->add("ChooseStyleButton", forms::ControlKind::CommandButton, {8, 60, 100, 26})
            .setEnabled(false);
    }
    forms::Control& control(const char* name) { return (*page)[name]; }

    std::shared_ptr<forms::Form> page;
};

TEST_F(StyleOptions, CurrentStyleRestoresTheStoredSymbolAndCustomKeepsTheColours) {
    std::vector<AreaLayer> layers(3);
    for (auto& layer : layers) {
        layer.LayerSymbol = fake::fillSymbol(Red, Navy, 0.4);
        readCurrentStyle(layer);
    }
    layers[0].LayerSymbol = fake::fillSymbol(Teal);  // no outline
    auto& record = layers[0];
    EXPECT_FLOAT_EQ(layers[1].LineWidth, 0.4f);

    control("CustomStyleButton").setValue(true);
    customStyleClicked(*page, record);
    EXPECT_EQ(record.StyleKind, 1);
    EXPECT_TRUE(control("ChooseStyleButton").enabled());
    EXPECT_EQ(record.FillColor, Red);  // kept for the dialog's preset

    record.FillColor = Pink;
    record.LineWidth = 7;
    control("CurrentStyleButton").setValue(true);
    currentStyleClicked(*page, record);
    EXPECT_EQ(record.StyleKind, 0);
    EXPECT_FALSE(control("ChooseStyleButton").enabled());
    // Without an outline: outline colour is the fill colour, width 0.
    EXPECT_EQ(record.FillColor, Teal);
    EXPECT_EQ(record.BorderColor, Teal);
    EXPECT_FLOAT_EQ(record.LineWidth, 0.f);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(layers[i].FillColor, Red) << i;
        EXPECT_EQ(layers[i].BorderColor, Navy) << i;
    }
}

TEST_F(StyleOptions, RecordsWithoutAStoredSymbol) {
    LineLayer line;
    line.LineColor = Red;
    line.LineWidth = 3;
    currentStyleClicked(*page, line);
    EXPECT_EQ(line.LineColor, Rgb{0});
    EXPECT_FLOAT_EQ(line.LineWidth, 1.f);

    BackgroundPolygon polygon;
    polygon.FillColor = Red;
    polygon.BorderColor = Navy;
    polygon.LineWidth = 2;
    currentStyleClicked(*page, polygon);
    EXPECT_EQ(polygon.FillColor, Red);
    EXPECT_EQ(polygon.BorderColor, Navy);
    EXPECT_FLOAT_EQ(polygon.LineWidth, 2.f);

    line.LayerSymbol = fake::lineSymbol(Teal, 1.25);
    readCurrentStyle(line);
    EXPECT_EQ(line.LineColor, Teal);
    EXPECT_FLOAT_EQ(line.LineWidth, 1.25f);
    // A width beyond single precision is held at its largest.
    line.LayerSymbol = fake::lineSymbol(Teal, 1e300);
    readCurrentStyle(line);
    EXPECT_EQ(line.LineWidth, FLT_MAX);
}

}  // namespace
}  // namespace qv::test
