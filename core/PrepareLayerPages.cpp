// The preparations of pages 2 to 5: each fills a list only while it is still empty (the
// page's first visit), so moving back and forth keeps the page's rows and selections.

#include "core/Inventory.h"
#include "core/LayerKinds.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/ArcGisConverterStep3Form.h"
#include "wizard/ArcGisConverterStep4Form.h"
#include "wizard/ArcGisConverterStep5Form.h"

namespace qv {

namespace {

template <class Entries>
void fillOnce(forms::Control& list, const Entries& entries, const std::string& selection) {
    if (list.listCount() != 0) {
        return;
    }
    for (const auto& entry : entries) {
        list.addItem(entry);
    }
    list.setText(selection);
}

// Pages 3 to 5 alike: on the first visit group 0 "Foreground" with no layers, the group list
// showing it, and the map's layers of the page's kind.
template <class Step>
bool prepareGroupedPage(ConverterContext& context, forms::Form& page, Step& record,
                        LayerKind kind) {
    auto& groups = page["GroupNumComboBox"];
    if (groups.listCount() != 0) {
        return false;
    }
    record.Groups.assign(1, {});
    record.Groups[0].GroupName = "Foreground";

    groups.addItem("Foreground");
    groups.setListIndex(0);

    auto& available = page["AvailableListBox"];
    available.clear();
    addLayerEntries(available, FocusMapLayers(context.vars, kind));

    page["NameComboBox"].clear();
    page["GroupNameTextBox"].setText("Foreground");
    return true;
}

}  // namespace

void PrepareStep2Page(ConverterContext& context) {
    auto& vars = context.vars;
    auto& page = context.form<ArcGisConverterStep2Form>();
    vars.EventsEnabled = false;

    // The mode is read again on every entry.
    vars.Background.UseLocalImages = !page["ArcIMSButton"].value();

    auto& polygons = page["AvailablePolygonLayersComboBox"];
    if (polygons.listCount() == 0) {
        addLayerEntries(polygons, FocusMapLayers(context.vars, LayerKind::Polygon));
        if (polygons.listCount() != 0) {
            polygons.setListIndex(0);
            page["AddPolygonButton"].setEnabled(true);
        }
        page["NameComboBox"].clear();
    }

    auto& images = page["AvailableImageLayersComboBox"];
    if (images.listCount() == 0) {
        addLayerEntries(images, FocusMapLayers(context.vars, LayerKind::Raster));
        if (images.listCount() != 0) {
            images.setListIndex(0);
            page["AddImageButton"].setEnabled(true);
        }
    }

    fillOnce(page["OpacityComboBox"], opacityTexts(), "0.2");
    fillOnce(page["ServerOpacityComboBox"], opacityTexts(), "0.2");
    fillOnce(page["OutputComboBox"],
             std::array<std::string, 7>{"image/gif", "image/jpg", "image/jpeg", "JPG", "JPEG",
                                        "GIF", "PNG"},
             "image/gif");
    fillOnce(page["ServiceTypeComboBox"], std::array<std::string, 2>{"ArcIMS", "WMS"}, "ArcIMS");

    vars.EventsEnabled = true;
}

void PrepareStep3Page(ConverterContext& context) {
    auto& page = context.form<ArcGisConverterStep3Form>();
    if (prepareGroupedPage(context, page, context.vars.AreaLayers, LayerKind::Polygon)) {
        fillOnce(page["OpacityComboBox"], opacityTexts(), "0.2");
    }
}

void PrepareStep4Page(ConverterContext& context) {
    auto& page = context.form<ArcGisConverterStep4Form>();
    prepareGroupedPage(context, page, context.vars.LineLayers, LayerKind::Line);
}

void PrepareStep5Page(ConverterContext& context) {
    auto& page = context.form<ArcGisConverterStep5Form>();
    if (!prepareGroupedPage(context, page, context.vars.PointLayers, LayerKind::Point)) {
        return;
    }
    // "-10" ... "-1", "Standard" at entry 10, "+1" ... "+10": entry p is size step p - 10.
    auto& sizes = page["SizeComboBox"];
    if (sizes.listCount() == 0) {
        for (int step = -10; step <= 10; ++step) {
            sizes.addItem(step < 0    ? std::to_string(step)
                          : step == 0 ? std::string("Standard")
                                      : "+" + std::to_string(step));
        }
        sizes.setListIndex(10);
    }
}

}  // namespace qv
