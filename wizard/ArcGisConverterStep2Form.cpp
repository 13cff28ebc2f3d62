#include "wizard/ArcGisConverterStep2Form.h"

#include "core/Settings.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* OuterFrame = "BackgroundImageFrame";
constexpr const char* ModeFrame = "ImageLoadingFrame";
constexpr const char* Tabs = "MultiPageControl";

// The host part of a web address ("https://host/path" gives "host").
std::string hostOf(const std::string& address) {
    std::string::size_type start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const std::string::size_type end = address.find('/', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

forms::Control& put(forms::Form& form, const char* name, ControlKind kind, Rect rect,
                    const char* container, int page, std::string caption = {},
                    std::string toolTip = {}) {
    auto& control = form.add(name, kind, rect, container, page);
    control.setCaption(std::move(caption));
    control.setToolTip(std::move(toolTip));
    return control;
}

// The image-server tab: a service row, a component row, then the component's fields with
// their labels on the left.
void addImageServerPage(forms::Form& form) {
    constexpr int page = ArcGisConverterStep2Form::ImageServerPage;
    auto on = [&](const char* name, ControlKind kind, Rect rect, std::string caption = {},
                  std::string toolTip = {}) -> forms::Control& {
        return put(form, name, kind, rect, Tabs, page, std::move(caption), std::move(toolTip));
    };
    constexpr int labelLeft = 12;
    constexpr int labelWidth = 150;
    constexpr int fieldLeft = 166;
    constexpr int fieldWidth = 502;

    on("IMSLabel", ControlKind::Label, {labelLeft, 12, 90, 18}, "Service# :");
    on("ImageServiseListComboBox", ControlKind::ComboBox, {106, 10, 70, 21}, {},
       "Sequential number of background map service to include. ");
    on("NewServiceButton", ControlKind::CommandButton, {190, 8, 120, 25}, "New Service",
       "Add a new background map service ");
    on("RemoveServiceButton", ControlKind::CommandButton, {318, 8, 130, 25}, "Remove Service",
       "Remove the current background map service")
        .setEnabled(false);
    on("ServiceTypeLabel", ControlKind::Label, {labelLeft, 44, 90, 18}, "Type :");
    on("ServiceTypeComboBox", ControlKind::ComboBox, {106, 42, 100, 21}, {}, "ArcIMS or WMS");
    on("ServiceCaptionLabel", ControlKind::Label, {220, 44, 70, 18}, "Caption :");
    on("ServiceCaptionTextBox", ControlKind::TextBox, {294, 42, 374, 21}, {},
       "Caption of the service, as it will appear in Quarvel menu");
    on("DefaultServiceCheckBox", ControlKind::CheckBox, {106, 72, 220, 20},
       "Set the service as default", "The service will display when your map initially loads");

    on("ServerNumberLabel", ControlKind::Label, {labelLeft, 108, 90, 18}, "Component# :");
    on("ServerNumberComboBox", ControlKind::ComboBox, {106, 106, 70, 21}, {},
       "Background map services can have one or more components, which refer to actual remote "
       "servers");
    on("NewServerCommandButton", ControlKind::CommandButton, {190, 104, 120, 25}, "New Component",
       "Add a component to the current background map service")
        .setEnabled(false);
    on("RemoveServerCommandButton", ControlKind::CommandButton, {318, 104, 130, 25},
       "Remove Component", "Remove the current server component of the background map service")
        .setEnabled(false);

    on("ServerHostLabel", ControlKind::Label, {labelLeft, 142, labelWidth, 18}, "Host URL :");
    on("ServerHostTextBox", ControlKind::TextBox, {fieldLeft, 140, fieldWidth, 21}, {},
       "URL of the remote map service component, such as maps.example.org");
    on("ServerServiceCaptionLabel", ControlKind::Label, {labelLeft, 172, labelWidth, 18},
       "Service Name :");
    on("ServerServiceTextBox", ControlKind::TextBox, {fieldLeft, 170, fieldWidth, 21}, {},
       "Service name of remote map service component, e.g. USGS_GN_NED");
    on("ServerLayersLabel", ControlKind::Label, {labelLeft, 202, labelWidth, 18}, "Layers :");
    on("ServerLayersTextBox", ControlKind::TextBox, {fieldLeft, 200, fieldWidth, 21}, {},
       "Optional in ArcIMS, mandatory in WMS: a comma-separated list of layer names to include");
    on("LegendLabel", ControlKind::Label, {labelLeft, 232, labelWidth, 18}, "Legend :");
    on("ServerLegendTextBox", ControlKind::TextBox, {fieldLeft, 230, fieldWidth, 21}, {},
       "Optional: an image file with the legend (ArcIMS generates legend along with the map)");
    on("ServerOpacityLabel", ControlKind::Label, {labelLeft, 266, labelWidth, 18}, "Opacity :");
    on("ServerOpacityComboBox", ControlKind::ComboBox, {fieldLeft, 264, 80, 21}, {},
       "1 for completely opaque; should be < 1 for the upper components if combining two or "
       "more JPG sources")
        .setComboStyle(forms::ComboStyle::DropDownCombo);
    on("OutputImageLabel", ControlKind::Label, {262, 266, 152, 18}, "Output Image Format :");
    on("OutputComboBox", ControlKind::ComboBox, {418, 264, 120, 21}, {},
       "Required to WMS, omit for ArcIMS. If more than one component in a service, PNG8 or GIF "
       "would be better due to their support of transparency");
    on("ProjectionLabel", ControlKind::Label, {labelLeft, 298, labelWidth, 18}, "Projection :");
    on("ProjectionTextBox", ControlKind::TextBox, {fieldLeft, 296, 80, 21}, {},
       "(currently, only lat/lon are supported for remote image server integration)")
        .setText("4326");
    on("CapabilityButton", ControlKind::CommandButton, {456, 104, 130, 25}, "Get Capabilities",
       "Send GetCapabiliies (to WMS) or GET_SERVER_INFO (to ArcIMS) requests")
        .setEnabled(false);
}

// The local tab: raster images and polygon layers on the left, the selected polygon layer's
// parameters on the right.
void addLocalImagePage(forms::Form& form) {
    constexpr int page = ArcGisConverterStep2Form::LocalImagePage;
    auto on = [&](const char* name, ControlKind kind, Rect rect, std::string caption = {},
                  std::string toolTip = {}) -> forms::Control& {
        return put(form, name, kind, rect, Tabs, page, std::move(caption), std::move(toolTip));
    };
    constexpr int listLeft = 12;
    constexpr int listWidth = 220;
    constexpr int buttonLeft = 240;
    constexpr int buttonWidth = 76;
    constexpr int paramsLeft = 336;
    constexpr int paramsLabelWidth = 110;
    constexpr int paramsFieldLeft = 450;
    constexpr int paramsFieldWidth = 218;

    on("ImageLabel", ControlKind::Label, {listLeft, 12, listWidth, 18}, "Image layers :");
    on("AvailableImageLayersComboBox", ControlKind::ComboBox, {listLeft, 32, listWidth, 21}, {},
       "List of available raster layers");
    on("AddImageButton", ControlKind::CommandButton, {buttonLeft, 30, buttonWidth, 25}, "Add",
       "Include the raster layer (after conversion, make sure there is a valid .gif or .jpg "
       "file with the image)")
        .setEnabled(false);
    on("IncludedImageLayersListBox", ControlKind::ListBox, {listLeft, 62, listWidth, 100}, {},
       "Raster layers to be registered to Quarvel project");
    on("RemoveImageButton", ControlKind::CommandButton, {buttonLeft, 62, buttonWidth, 25}, "Remove",
       "Remove current raster layer")
        .setEnabled(false);

    on("PolygonLabel", ControlKind::Label, {listLeft, 176, listWidth, 18}, "Polygon layers :");
    on("AvailablePolygonLayersComboBox", ControlKind::ComboBox, {listLeft, 196, listWidth, 21}, {},
       "Available polygon layers ");
    on("AddPolygonButton", ControlKind::CommandButton, {buttonLeft, 194, buttonWidth, 25}, "Add",
       "Include highlighted background layer ")
        .setEnabled(false);
    on("IncludedPolygonsListBox", ControlKind::ListBox, {listLeft, 226, listWidth, 140}, {},
       "Background layers included in Quarvel project");
    on("RemovePolygonButton", ControlKind::CommandButton, {buttonLeft, 226, buttonWidth, 25},
       "Remove", "Remove highlighted polygon layer")
        .setEnabled(false);

    on("PolygonParamsLabel", ControlKind::Label, {paramsLeft, 176, 150, 18}, "Polygon params :");
    on("NameLabel", ControlKind::Label, {paramsLeft, 200, paramsLabelWidth, 18}, "Name field :");
    on("NameComboBox", ControlKind::ComboBox, {paramsFieldLeft, 198, paramsFieldWidth, 21}, {},
       "Field with polygon labels for background layer");
    on("URLLabel", ControlKind::Label, {paramsLeft, 230, paramsLabelWidth, 18}, "URL Field :");
    on("URLComboBox", ControlKind::ComboBox, {paramsFieldLeft, 228, paramsFieldWidth, 21}, {},
       "Field with hotlinks for background layer");
    on("OpacityLabel", ControlKind::Label, {paramsLeft, 260, paramsLabelWidth, 18},
       "Layer opacity :");
    on("OpacityComboBox", ControlKind::ComboBox, {paramsFieldLeft, 258, 80, 21}, {},
       "Set to value below 1 if to make the layer semi-transparent");
    auto& current = on("CurrentStyleButton", ControlKind::OptionButton, {paramsLeft, 290, 220, 20},
                       "use current ArcMAP style",
                       "Select to carry over polygon rendering from ArcMap to Quarvel");
    current.setValue(true);
    current.setEnabled(false);
    on("CustomStyleButton", ControlKind::OptionButton, {paramsLeft, 314, 220, 20},
       "use custom style",
       "Define polygon fill color, outline color and outline width for the polygon layer")
        .setEnabled(false);
    on("ChooseStyleButton", ControlKind::CommandButton, {paramsLeft, 342, 110, 26}, "Define Style",
       "Open the style definition dialog")
        .setEnabled(false);
}

}  // namespace

ArcGisConverterStep2Form::ArcGisConverterStep2Form(ConverterContext& context)
    : WizardPage(context, 2, "ArcGisConverterStep2Form", "Background Layers",
                 "Quarvel Converter, Step 2: Background Layers") {
    using namespace pageLayout;
    add(OuterFrame, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight})
        .setCaption("Define Background Images or Layers");

    // The mode: image servers (set at first show) or local images.
    put(*this, ModeFrame, ControlKind::Frame, {12, 20, 680, 64}, OuterFrame, -1);
    put(*this, "ArcIMSButton", ControlKind::OptionButton, {12, 10, 300, 20}, ModeFrame, -1,
        "Get Images from Remote Map Servers",
        "Specify live map servers as source of images for your map background")
        .setValue(true);
    put(*this, "LocalImagesButton", ControlKind::OptionButton, {12, 34, 300, 20}, ModeFrame, -1,
        "Add Local Images or Layers from ArcMAP",
        "Include local raster or vector layers in your Quarvel project");
    put(*this, "BrowseGeographyButton", ControlKind::CommandButton, {480, 18, 188, 28}, ModeFrame,
        -1, "Browse Geography Network",
        "Opens " + hostOf(ServiceCatalogueAddress()) +
            " with IE, to help you discover live map servers");
    put(*this, "DivideFrame", ControlKind::Frame, {12, 92, 680, 4}, OuterFrame, -1);

    auto& tabs = put(*this, Tabs, ControlKind::MultiPage, {12, 102, 680, 378}, OuterFrame, -1);
    tabs.addPage("Image Servers");
    tabs.addPage("Local Images");
    tabs.setPage(ImageServerPage);
    addImageServerPage(*this);
    addLocalImagePage(*this);

    addCancelButton("Cancel the Quarvel converter session");
    addBackButton("<< Back", "Go back to previous dialog (base thematic layer)");
    addNextButton("Next >>", "Continue to next dialog (defining area layers)");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    // Forms 2.0 controls: Tahoma throughout.
    for (const auto& control : controls()) {
        control->setFontName("Tahoma");
    }
}

}  // namespace qv
