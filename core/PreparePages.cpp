// The preparations of pages 1 and 6 and the base layer load of page 1.

#include "core/Inventory.h"
#include "core/LayerKinds.h"
#include "wizard/ArcGISConverterStep1Form.h"
#include "wizard/ArcGisConverterStep6Form.h"
#include "wizard/LayerStyle.h"

namespace qv {

namespace {

constexpr const char* NotDefined = "-not defined-";
constexpr const char* NotSpecified = "-not specified-";

// The field lists of the base layer: name and URL lists take every offered field (positions
// 2 on), the available list the numeric ones.
void fillBaseFieldLists(ArcGISConverterStep1Form& page, host::LayerFields& fields) {
    auto& names = page["NameComboBox"];
    auto& urls = page["URLComboBox"];
    auto& available = page["AvailableListBox"];
    urls.addItem(NotDefined);
    const int count = fields.fieldCount();
    for (int i = 2; i < count; ++i) {
        const host::FieldInfo info = fields.field(i);
        names.addItem(info.displayName);
        urls.addItem(info.displayName);
        if (info.numeric) {
            available.addItem(info.displayName);
        }
    }
}

// Counts the base layer's features and reads the style of the first one.
void readBaseFeatures(ArcGISVariables& vars, host::Layer& layer) {
    auto& base = vars.BaseLayer;
    base.RegionCount = 0;
    vars.CurrentRenderedLayer = layer.asRenderedFeatureLayer();
    if (!vars.CurrentRenderedLayer) {
        return;
    }
    vars.CurrentFeatureClass = vars.CurrentRenderedLayer->featureClass();
    if (!vars.CurrentFeatureClass) {
        return;
    }
    vars.CurrentFeatureCursor = vars.CurrentFeatureClass->search();
    std::int32_t count = 0;
    while (auto feature = vars.CurrentFeatureCursor->next()) {
        if (count == 0) {
            vars.CurrentFeature = feature;
            vars.CurrentRenderer = vars.CurrentRenderedLayer->renderer();
            std::shared_ptr<host::Symbol> symbol =
                vars.CurrentRenderer ? vars.CurrentRenderer->symbolForFeature(*feature) : nullptr;
            base.LayerSymbol = symbol ? symbol->asFillSymbol() : nullptr;
            readCurrentStyle(base);
        }
        ++count;
        base.RegionCount = count;
    }
}

}  // namespace

void LoadBaseLayer(ConverterContext& context) {
    auto& vars = context.vars;
    auto& page = context.form<ArcGISConverterStep1Form>();
    vars.EventsEnabled = false;

    const std::string name = page["BaseLayerComboBox"].text();
    vars.BaseLayer.LayerName = name;
    vars.BaseLayer.LayerId = selectedLayerId(page["BaseLayerComboBox"]);
    vars.BaseLayer.AttributeGroups.clear();

    page["GroupNameTextBox"].setText("");
    for (const char* list : {"GroupNumComboBox", "AvailableListBox", "IncludedListBox",
                             "NameComboBox", "URLComboBox"}) {
        page[list].clear();
    }
    for (const char* button : {"RemoveFieldButton", "RemoveGroupButton", "AddFieldButton"}) {
        page[button].setEnabled(false);
    }

    if (!name.empty()) {
        // A new base layer brings its own symbol; a stale one of another layer must not
        // come back through the current-style option.
        vars.BaseLayer.LayerSymbol.reset();
        vars.BaseLayer.RegionCount = 0;
        try {
            // A layer gone from the map has no fields and no features to read.
            vars.CurrentLayer = FindLayerById(vars, vars.BaseLayer.LayerId);
            if (vars.CurrentLayer) {
                vars.CurrentLayerFields = vars.CurrentLayer->asLayerFields();
                if (vars.CurrentLayerFields) {
                    fillBaseFieldLists(page, *vars.CurrentLayerFields);
                    page["URLComboBox"].setListIndex(0);
                    if (page["NameComboBox"].listCount() > 0) {
                        page["NameComboBox"].setListIndex(0);
                    }
                }
                readBaseFeatures(vars, *vars.CurrentLayer);
            }
        } catch (const host::HostError&) {
            // A layer that cannot be read further keeps what was read so far.
        }
        vars.CurrentFeatureCursor.reset();
        vars.CurrentFeature.reset();
    }
    // The export needs both colours and a width even when no feature gave them.
    if (!vars.BaseLayer.FillColor) {
        vars.BaseLayer.FillColor = Rgb::fromComponents(255, 255, 255);
    }
    if (!vars.BaseLayer.BorderColor) {
        vars.BaseLayer.BorderColor = Rgb::fromComponents(0, 0, 0);
    }
    vars.EventsEnabled = true;
}

void PrepareStep1Page(ConverterContext& context) {
    auto& page = context.form<ArcGISConverterStep1Form>();
    auto& baseLayer = page["BaseLayerComboBox"];
    if (baseLayer.listCount() == 0) {
        addLayerEntries(baseLayer, FocusMapLayers(context.vars, LayerKind::Polygon));
        page["NameComboBox"].clear();
        page["URLComboBox"].clear();
        if (baseLayer.listCount() > 0) {
            // The selection runs the page's handler, which loads the layer; a second load
            // would only count the features again.
            baseLayer.setListIndex(0);
        }
    }
    auto& opacity = page["OpacityComboBox"];
    if (opacity.listCount() == 0) {
        for (const auto& text : opacityTexts()) {
            opacity.addItem(text);
        }
        opacity.setText("0.7");
    }
}

void PrepareStep6Page(ConverterContext& context) {
    auto& page = context.form<ArcGisConverterStep6Form>();
    auto fillOnce = [&](const char* name, std::initializer_list<const char*> entries,
                        const char* selection) {
        auto& list = page[name];
        if (list.listCount() != 0) {
            return false;
        }
        for (const char* entry : entries) {
            list.addItem(entry);
        }
        list.setText(selection);
        return true;
    };
    fillOnce("AppearanceComboBox", {"Remains constant", "Reflects current variable"},
             "Remains constant");
    if (fillOnce("ColorPaletteComboBox",
                 {"metallic", "green1", "green2", "brown", "lightblue", "pink"}, "metallic")) {
        page["LegendVisibleCheckBox"].setValue(true);
        page["AnnotationVisibleCheckBox"].setValue(true);
    }
    auto& logo = page["LogoTextBox"];
    if (logo.text().empty()) {
        logo.setText(NotSpecified);
    }
    auto& extent = page["MapExtentComboBox"];
    if (extent.listCount() == 0) {
        addLayerEntries(extent, FocusMapLayers(context.vars, LayerKind::Extent));
        const auto* page1 = context.loaded<ArcGISConverterStep1Form>();
        if (extent.listCount() > 0 && page1 && (*page1)["BaseLayerComboBox"].listIndex() != -1) {
            // The base layer's own row, not the first row that bears its name.
            selectLayerRow(extent, selectedLayerId((*page1)["BaseLayerComboBox"]));
        }
    }
    auto& objectOpacity = page["ObjectOpacityComboBox"];
    if (objectOpacity.listCount() == 0) {
        for (const auto& text : opacityTexts()) {
            objectOpacity.addItem(text);
        }
        objectOpacity.setText("0.2");
    }
    fillOnce("MethodComboBox", {"Equal intervals", "Quantiles"}, "Quantiles");
    fillOnce("IntervalsComboBox", {"2", "3", "4", "5", "6", "7", "8", "9"}, "5");
}

}  // namespace qv
