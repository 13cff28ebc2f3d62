#include "wizard/ArcGisConverterStep2Form.h"

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "core/Settings.h"
#include "wizard/CapabilitiesRequest.h"
#include "wizard/LayerGroups.h"
#include "wizard/LayerStyle.h"

#include <filesystem>

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* OuterFrame = "BackgroundImageFrame";
constexpr const char* ModeFrame = "ImageLoadingFrame";
constexpr const char* Tabs = "MultiPageControl";
constexpr const char* CapabilitiesError = "Error sending Capabilities request";
// Index of "0.2" in the opacity lists.
constexpr int DefaultOpacityEntry = 2;

// The host part of a web address ("https://host/path" gives "host").
std::string hostOf(const std::string& address) {
    std::string::size_type start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const std::string::size_type end = address.find('/', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The image-server tab: a service row, a component row, then the component's fields with
// their labels on the left.
void addImageServerPage(forms::Form& form) {
    constexpr int page = ArcGisConverterStep2Form::ImageServerPage;
    auto on = [&](const char* name, ControlKind kind, Rect rect, std::string caption = {},
                  std::string toolTip = {}) -> forms::Control& {
        return addInside(form, name, kind, rect, Tabs, page, std::move(caption),
                         std::move(toolTip));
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
        return addInside(form, name, kind, rect, Tabs, page, std::move(caption),
                         std::move(toolTip));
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
    addInside(*this, ModeFrame, ControlKind::Frame, {12, 20, 680, 64}, OuterFrame, -1);
    addInside(*this, "ArcIMSButton", ControlKind::OptionButton, {12, 10, 300, 20}, ModeFrame, -1,
              "Get Images from Remote Map Servers",
              "Specify live map servers as source of images for your map background")
        .setValue(true);
    addInside(*this, "LocalImagesButton", ControlKind::OptionButton, {12, 34, 300, 20}, ModeFrame,
              -1, "Add Local Images or Layers from ArcMAP",
              "Include local raster or vector layers in your Quarvel project");
    addInside(*this, "BrowseGeographyButton", ControlKind::CommandButton, {480, 18, 188, 28},
              ModeFrame, -1, "Browse Geography Network",
              "Opens " + hostOf(ServiceCatalogueAddress()) +
                  " with IE, to help you discover live map servers");
    addInside(*this, "DivideFrame", ControlKind::Frame, {12, 92, 680, 4}, OuterFrame, -1);

    auto& tabs =
        addInside(*this, Tabs, ControlKind::MultiPage, {12, 102, 680, 378}, OuterFrame, -1);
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

    auto& self = *this;
    self["ArcIMSButton"].onClick = [this] { ArcIMSButton_Click(); };
    self["LocalImagesButton"].onClick = [this] { LocalImagesButton_Click(); };
    self["BrowseGeographyButton"].onClick = [this] { BrowseGeographyButton_Click(); };

    self["AddImageButton"].onClick = [this] { AddImageButton_Click(); };
    self["RemoveImageButton"].onClick = [this] { RemoveImageButton_Click(); };
    self["IncludedImageLayersListBox"].onDblClick = [this] {
        IncludedImageLayersListBox_DblClick();
    };
    self["AddPolygonButton"].onClick = [this] { AddPolygonButton_Click(); };
    self["RemovePolygonButton"].onClick = [this] { RemovePolygonButton_Click(); };
    self["IncludedPolygonsListBox"].onClick = [this] { IncludedPolygonsListBox_Click(); };
    self["IncludedPolygonsListBox"].onDblClick = [this] { IncludedPolygonsListBox_DblClick(); };
    self["NameComboBox"].onChange = [this] { NameComboBox_Change(); };
    self["URLComboBox"].onChange = [this] { URLComboBox_Change(); };
    self["OpacityComboBox"].onChange = [this] { OpacityComboBox_Change(); };
    self["CurrentStyleButton"].onClick = [this] { CurrentStyleButton_Click(); };
    self["CustomStyleButton"].onClick = [this] { CustomStyleButton_Click(); };
    self["ChooseStyleButton"].onClick = [this] { ChooseStyleButton_Click(); };

    self["NewServiceButton"].onClick = [this] { NewServiceButton_Click(); };
    self["RemoveServiceButton"].onClick = [this] { RemoveServiceButton_Click(); };
    self["ImageServiseListComboBox"].onChange = [this] { ImageServiseListComboBox_Change(); };
    self["ServiceTypeComboBox"].onChange = [this] { ServiceTypeComboBox_Change(); };
    self["ServiceCaptionTextBox"].onChange = [this] { ServiceCaptionTextBox_Change(); };
    self["ServiceCaptionTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ServiceCaptionTextBox_KeyDown(keyCode, shift);
    };
    self["DefaultServiceCheckBox"].onClick = [this] { DefaultServiceCheckBox_Click(); };
    self["NewServerCommandButton"].onClick = [this] { NewServerCommandButton_Click(); };
    self["RemoveServerCommandButton"].onClick = [this] { RemoveServerCommandButton_Click(); };
    self["ServerNumberComboBox"].onChange = [this] { ServerNumberComboBox_Change(); };
    self["ServerHostTextBox"].onChange = [this] { ServerHostTextBox_Change(); };
    self["ServerServiceTextBox"].onChange = [this] { ServerServiceTextBox_Change(); };
    self["ServerLayersTextBox"].onChange = [this] { ServerLayersTextBox_Change(); };
    self["ServerLegendTextBox"].onChange = [this] { ServerLegendTextBox_Change(); };
    self["ProjectionTextBox"].onChange = [this] { ProjectionTextBox_Change(); };
    self["OutputComboBox"].onChange = [this] { OutputComboBox_Change(); };
    self["ServerOpacityComboBox"].onChange = [this] { ServerOpacityComboBox_Change(); };
    self["ServerHostTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ServerHostTextBox_KeyDown(keyCode, shift);
    };
    self["ServerServiceTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ServerServiceTextBox_KeyDown(keyCode, shift);
    };
    self["ServerLayersTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ServerLayersTextBox_KeyDown(keyCode, shift);
    };
    self["ServerLegendTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ServerLegendTextBox_KeyDown(keyCode, shift);
    };
    self["ProjectionTextBox"].onKeyDown = [this](int& keyCode, int shift) {
        ProjectionTextBox_KeyDown(keyCode, shift);
    };
    self["CapabilityButton"].onClick = [this] { CapabilityButton_Click(); };
}

// --- The mode -------------------------------------------------------------------------

void ArcGisConverterStep2Form::ArcIMSButton_Click() {
    auto& self = *this;
    if (self["ArcIMSButton"].value()) {
        self[Tabs].setPage(ImageServerPage);
        self["BrowseGeographyButton"].setEnabled(true);
    }
    context().vars.Background.UseLocalImages = self["LocalImagesButton"].value();
}

void ArcGisConverterStep2Form::LocalImagesButton_Click() {
    auto& self = *this;
    if (self["LocalImagesButton"].value()) {
        self[Tabs].setPage(LocalImagePage);
        self["BrowseGeographyButton"].setEnabled(false);
    }
    context().vars.Background.UseLocalImages = self["LocalImagesButton"].value();
}

// --- Local images ---------------------------------------------------------------------

void ArcGisConverterStep2Form::AddImageButton_Click() {
    auto& background = context().vars.Background;
    const auto& available = (*this)["AvailableImageLayersComboBox"];
    const std::string name = available.text();
    const std::string id = selectedLayerId(available);
    auto& included = (*this)["IncludedImageLayersListBox"];
    // A row stands for one layer: another layer of the same name is a row of its own.
    if (!background.UseLocalImages || name.empty() || rowOfLayer(included, id) >= 0) {
        return;
    }
    const int row = addLayerRow(included, name, id);
    (*this)["RemoveImageButton"].setEnabled(true);
    background.LocalImageNames = included.items();
    background.LocalImageIds = rowLayerIds(included);
    included.setListIndex(row);
}

void ArcGisConverterStep2Form::RemoveImageButton_Click() {
    auto& background = context().vars.Background;
    auto& included = (*this)["IncludedImageLayersListBox"];
    const int row = included.listIndex();
    if (!background.UseLocalImages || row < 0) {
        return;
    }
    included.removeItem(row);
    if (included.listCount() == 0) {
        (*this)["RemoveImageButton"].setEnabled(false);
    }
    background.LocalImageNames = included.items();
    background.LocalImageIds = rowLayerIds(included);
}

void ArcGisConverterStep2Form::IncludedImageLayersListBox_DblClick() {
    RemoveImageButton_Click();
}

// --- Background polygons --------------------------------------------------------------

BackgroundPolygon* ArcGisConverterStep2Form::selectedPolygon() {
    const int row = (*this)["IncludedPolygonsListBox"].listIndex();
    auto& polygons = context().vars.Background.Polygons;
    if (row < 0 || row >= static_cast<int>(polygons.size())) {
        return nullptr;
    }
    return &polygons[row];
}

void ArcGisConverterStep2Form::fillPolygonFieldLists(const std::string& layerId) {
    // A layer that offers no field list, cannot be read or is gone offers no field: the
    // lists must not keep another layer's fields to be chosen for this one.
    const auto fields = offeredFieldNames(context().vars, layerId);
    auto& names = (*this)["NameComboBox"];
    auto& urls = (*this)["URLComboBox"];
    names.clear();
    urls.clear();
    urls.addItem(NotDefinedEntry);
    for (const auto& field : fields.value_or(std::vector<std::string>{})) {
        names.addItem(field);
        urls.addItem(field);
    }
}

namespace {

// The style of the layer's first feature; a layer without one (or that cannot be read)
// gets a white fill with a thin black outline, so the writers always have a style.
void readFirstFeatureStyle(const ArcGISVariables& vars, BackgroundPolygon& record) {
    record.LayerSymbol.reset();
    record.FillColor = Rgb::fromComponents(255, 255, 255);
    record.BorderColor = Rgb::fromComponents(0, 0, 0);
    record.LineWidth = 1;
    const auto symbol = firstFeatureSymbol(vars, record.LayerId);
    try {
        record.LayerSymbol = symbol ? symbol->asFillSymbol() : nullptr;
    } catch (const host::HostError&) {
        return;
    }
    readCurrentStyle(record);
}

}  // namespace

void ArcGisConverterStep2Form::AddPolygonButton_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    const auto& available = self["AvailablePolygonLayersComboBox"];
    const std::string name = available.text();
    const std::string id = selectedLayerId(available);
    auto& included = self["IncludedPolygonsListBox"];
    if (!vars.Background.UseLocalImages || name.empty() || rowOfLayer(included, id) >= 0) {
        return;
    }
    vars.EventsEnabled = false;
    self["CurrentStyleButton"].setEnabled(true);
    self["CurrentStyleButton"].setValue(true);
    self["CustomStyleButton"].setEnabled(true);
    const int row = addLayerRow(included, name, id);
    self["RemovePolygonButton"].setEnabled(true);
    vars.Background.Polygons.emplace_back();
    included.setListIndex(row);  // runs the selection handler, which turns events on

    vars.EventsEnabled = false;
    fillPolygonFieldLists(id);
    BackgroundPolygon& record = vars.Background.Polygons[row];
    auto& names = self["NameComboBox"];
    if (names.listCount() > 0) {
        names.setListIndex(0);
        record.NameField = names.text();
    }
    self["URLComboBox"].setListIndex(0);
    record.UrlField.clear();
    record.LayerName = name;
    record.LayerId = id;
    record.Opacity = self["OpacityComboBox"].text();
    record.StyleKind = 0;
    readFirstFeatureStyle(vars, record);
    self["ChooseStyleButton"].setEnabled(false);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep2Form::IncludedPolygonsListBox_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    auto& included = self["IncludedPolygonsListBox"];
    const int row = included.listIndex();
    if (row < 0) {
        self["NameComboBox"].clear();
        auto& opacity = self["OpacityComboBox"];
        if (opacity.listCount() > DefaultOpacityEntry) {
            opacity.setListIndex(DefaultOpacityEntry);
        }
        for (const char* name : {"CurrentStyleButton", "CustomStyleButton", "ChooseStyleButton"}) {
            self[name].setEnabled(false);
        }
        return;
    }
    vars.EventsEnabled = false;
    fillPolygonFieldLists(included.itemData(row));
    if (BackgroundPolygon* record = selectedPolygon()) {
        const BackgroundPolygon shown = *record;  // the boxes' own events store nothing now
        if (!shown.NameField.empty()) {
            self["NameComboBox"].setText(shown.NameField);
        }
        if (!shown.UrlField.empty()) {
            self["URLComboBox"].setText(shown.UrlField);
        } else {
            self["URLComboBox"].setListIndex(0);
        }
        if (!shown.Opacity.empty()) {
            self["OpacityComboBox"].setText(shown.Opacity);
        }
        // A selected row's style can always be edited, also after a removal left the
        // options disabled.
        self["CurrentStyleButton"].setEnabled(true);
        self["CustomStyleButton"].setEnabled(true);
        if (shown.StyleKind == 0) {
            self["CurrentStyleButton"].setValue(true);
            self["ChooseStyleButton"].setEnabled(false);
        } else {
            self["CustomStyleButton"].setValue(true);
            self["ChooseStyleButton"].setEnabled(true);
        }
    }
    vars.EventsEnabled = true;
}

void ArcGisConverterStep2Form::IncludedPolygonsListBox_DblClick() {
    RemovePolygonButton_Click();
}

void ArcGisConverterStep2Form::NameComboBox_Change() {
    BackgroundPolygon* record = selectedPolygon();
    if (context().vars.EventsEnabled && context().vars.Background.UseLocalImages && record) {
        record->NameField = (*this)["NameComboBox"].text();
    }
}

void ArcGisConverterStep2Form::URLComboBox_Change() {
    BackgroundPolygon* record = selectedPolygon();
    if (context().vars.EventsEnabled && context().vars.Background.UseLocalImages && record) {
        record->UrlField = (*this)["URLComboBox"].text();
    }
}

void ArcGisConverterStep2Form::OpacityComboBox_Change() {
    BackgroundPolygon* record = selectedPolygon();
    if (context().vars.EventsEnabled && context().vars.Background.UseLocalImages && record) {
        record->Opacity = (*this)["OpacityComboBox"].text();
    }
}

void ArcGisConverterStep2Form::RemovePolygonButton_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    auto& included = self["IncludedPolygonsListBox"];
    const int row = included.listIndex();
    if (!vars.Background.UseLocalImages || row < 0) {
        return;
    }
    vars.EventsEnabled = false;
    included.removeItem(row);
    auto& polygons = vars.Background.Polygons;
    if (row < static_cast<int>(polygons.size())) {
        polygons.erase(polygons.begin() + row);
    }
    if (included.listCount() == 0) {
        self["RemovePolygonButton"].setEnabled(false);
        self["NameComboBox"].clear();
        self["URLComboBox"].clear();
        self["CurrentStyleButton"].setValue(true);
        for (const char* name : {"ChooseStyleButton", "CurrentStyleButton", "CustomStyleButton"}) {
            self[name].setEnabled(false);
        }
        auto& opacity = self["OpacityComboBox"];
        if (opacity.listCount() > DefaultOpacityEntry) {
            opacity.setListIndex(DefaultOpacityEntry);
        }
        vars.EventsEnabled = true;
        return;
    }
    vars.EventsEnabled = true;
    IncludedPolygonsListBox_Click();
}

void ArcGisConverterStep2Form::CurrentStyleButton_Click() {
    BackgroundPolygon* record = selectedPolygon();
    if (context().vars.EventsEnabled && record) {
        currentStyleClicked(*this, *record);
    }
}

void ArcGisConverterStep2Form::CustomStyleButton_Click() {
    BackgroundPolygon* record = selectedPolygon();
    if (context().vars.EventsEnabled && record) {
        customStyleClicked(*this, *record);
    }
}

void ArcGisConverterStep2Form::ChooseStyleButton_Click() {
    const BackgroundPolygon* record = selectedPolygon();
    if (record && !(*this)["CurrentStyleButton"].value()) {
        openStyleDialog(context(), *record);
    }
}

// --- Image services -------------------------------------------------------------------

namespace {

std::string numberText(std::size_t number) {
    return std::to_string(number);
}

}  // namespace

ImageService* ArcGisConverterStep2Form::selectedService() {
    const int row = (*this)["ImageServiseListComboBox"].listIndex();
    auto& services = context().vars.Background.ImageServices;
    if (row < 0 || row >= static_cast<int>(services.size())) {
        return nullptr;
    }
    return &services[row];
}

ServerComponent* ArcGisConverterStep2Form::selectedComponent() {
    ImageService* service = selectedService();
    const int row = (*this)["ServerNumberComboBox"].listIndex();
    if (!service || row < 0 || row >= static_cast<int>(service->Servers.size())) {
        return nullptr;
    }
    return &service->Servers[row];
}

void ArcGisConverterStep2Form::clearComponentTexts() {
    for (const char* box : {"ServerHostTextBox", "ServerServiceTextBox", "ServerLayersTextBox",
                            "ServerLegendTextBox"}) {
        (*this)[box].setText("");
    }
}

void ArcGisConverterStep2Form::resetComponentBoxes() {
    auto& self = *this;
    clearComponentTexts();
    auto& output = self["OutputComboBox"];
    if (output.listCount() > 0) {
        output.setListIndex(0);
    }
    auto& opacity = self["ServerOpacityComboBox"];
    if (opacity.listCount() > DefaultOpacityEntry) {
        opacity.setListIndex(DefaultOpacityEntry);
    }
}

void ArcGisConverterStep2Form::NewServiceButton_Click() {
    auto& vars = context().vars;
    if (!vars.EventsEnabled) {
        return;
    }
    auto& self = *this;
    vars.EventsEnabled = false;
    auto& services = vars.Background.ImageServices;
    const std::string number = numberText(services.size() + 1);
    ImageService service;
    service.ServiceCaption = "New Service " + number;
    services.push_back(std::move(service));
    auto& list = self["ImageServiseListComboBox"];
    list.addItem(number);
    list.setListIndex(list.listCount() - 1);
    self["ServiceCaptionTextBox"].setText("New Service " + number);
    auto& type = self["ServiceTypeComboBox"];
    if (type.listCount() > 0) {
        type.setListIndex(0);
    }
    self["DefaultServiceCheckBox"].setValue(false);
    self["ServerNumberComboBox"].clear();
    resetComponentBoxes();
    self["RemoveServiceButton"].setEnabled(true);
    self["NewServerCommandButton"].setEnabled(true);
    self["RemoveServerCommandButton"].setEnabled(false);
    self["CapabilityButton"].setEnabled(false);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep2Form::ImageServiseListComboBox_Change() {
    auto& vars = context().vars;
    auto& self = *this;
    if (!vars.EventsEnabled || self["ImageServiseListComboBox"].text().empty()) {
        return;
    }
    ImageService* service = selectedService();
    if (!service) {
        return;
    }
    vars.EventsEnabled = false;
    auto& type = self["ServiceTypeComboBox"];
    if (service->ServiceType >= 0 && service->ServiceType < type.listCount()) {
        type.setListIndex(service->ServiceType);
    }
    self["ServiceCaptionTextBox"].setText(service->ServiceCaption);
    self["DefaultServiceCheckBox"].setValue(service->IsDefault);
    auto& components = self["ServerNumberComboBox"];
    components.clear();
    for (std::size_t i = 1; i <= service->Servers.size(); ++i) {
        components.addItem(numberText(i));
    }
    clearComponentTexts();
    vars.EventsEnabled = true;
    if (components.listCount() > 0) {
        components.setListIndex(0);  // loads the component
    }
}

void ArcGisConverterStep2Form::ServiceTypeComboBox_Change() {
    ImageService* service = selectedService();
    const int entry = (*this)["ServiceTypeComboBox"].listIndex();
    if (context().vars.EventsEnabled && service && entry >= 0) {
        service->ServiceType = static_cast<std::int16_t>(entry);
    }
}

void ArcGisConverterStep2Form::ServiceCaptionTextBox_Change() {
    ImageService* service = selectedService();
    if (context().vars.EventsEnabled && service) {
        service->ServiceCaption = (*this)["ServiceCaptionTextBox"].text();
    }
}

void ArcGisConverterStep2Form::ServiceCaptionTextBox_KeyDown(int& keyCode, int /*shift*/) {
    if (!context().vars.EventsEnabled || !selectedService()) {
        keyCode = 0;
    }
}

void ArcGisConverterStep2Form::DefaultServiceCheckBox_Click() {
    auto& vars = context().vars;
    ImageService* service = selectedService();
    if (!vars.EventsEnabled || (*this)["ImageServiseListComboBox"].text().empty() || !service) {
        return;
    }
    if ((*this)["DefaultServiceCheckBox"].value()) {
        for (auto& other : vars.Background.ImageServices) {
            other.IsDefault = false;
        }
        service->IsDefault = true;
    } else {
        service->IsDefault = false;
    }
}

void ArcGisConverterStep2Form::RemoveServiceButton_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    auto& list = self["ImageServiseListComboBox"];
    const int s = list.listIndex();
    if (!vars.EventsEnabled || !selectedService()) {
        return;
    }
    vars.EventsEnabled = false;
    list.removeItem(s);
    for (int i = s; i < list.listCount(); ++i) {
        list.setList(i, numberText(static_cast<std::size_t>(i) + 1));
    }
    auto& services = vars.Background.ImageServices;
    services.erase(services.begin() + s);
    if (list.listCount() > 0) {
        vars.EventsEnabled = true;
        list.setListIndex(s > 0 ? s - 1 : 0);  // loads that service
        return;
    }
    list.setListIndex(-1);
    self["ServiceCaptionTextBox"].setText("");
    self["ServerNumberComboBox"].clear();
    clearComponentTexts();
    for (const char* button : {"RemoveServiceButton", "NewServerCommandButton", "CapabilityButton",
                               "RemoveServerCommandButton"}) {
        self[button].setEnabled(false);
    }
    vars.EventsEnabled = true;
}

// --- Server components ----------------------------------------------------------------

void ArcGisConverterStep2Form::NewServerCommandButton_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    ImageService* service = selectedService();
    if (!vars.EventsEnabled || !service) {
        return;
    }
    vars.EventsEnabled = false;
    service->Servers.emplace_back();
    auto& components = self["ServerNumberComboBox"];
    components.addItem(numberText(service->Servers.size()));
    components.setListIndex(components.listCount() - 1);
    resetComponentBoxes();
    ServerComponent& component = service->Servers.back();
    component.ImageFormat = self["OutputComboBox"].text();
    component.Opacity = self["ServerOpacityComboBox"].text();
    component.Projection = self["ProjectionTextBox"].text();
    self["CapabilityButton"].setEnabled(true);
    self["RemoveServerCommandButton"].setEnabled(true);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep2Form::ServerNumberComboBox_Change() {
    auto& vars = context().vars;
    auto& self = *this;
    const ServerComponent* selected = selectedComponent();
    if (!vars.EventsEnabled || !selected) {
        return;
    }
    const ServerComponent component = *selected;
    vars.EventsEnabled = false;
    self["ServerHostTextBox"].setText(component.Host);
    self["ServerServiceTextBox"].setText(component.ServiceName);
    self["ServerLegendTextBox"].setText(component.Legend);
    self["ServerLayersTextBox"].setText(component.ServerLayers);
    self["ProjectionTextBox"].setText(component.Projection);
    self["ServerOpacityComboBox"].setText(component.Opacity);
    self["OutputComboBox"].setText(component.ImageFormat);
    vars.EventsEnabled = true;
}

void ArcGisConverterStep2Form::storeComponentField(std::string ServerComponent::*field,
                                                   const char* box) {
    ServerComponent* component = selectedComponent();
    if (context().vars.EventsEnabled && component) {
        component->*field = (*this)[box].text();
    }
}

void ArcGisConverterStep2Form::ServerHostTextBox_Change() {
    storeComponentField(&ServerComponent::Host, "ServerHostTextBox");
}

void ArcGisConverterStep2Form::ServerServiceTextBox_Change() {
    storeComponentField(&ServerComponent::ServiceName, "ServerServiceTextBox");
}

void ArcGisConverterStep2Form::ServerLayersTextBox_Change() {
    storeComponentField(&ServerComponent::ServerLayers, "ServerLayersTextBox");
}

void ArcGisConverterStep2Form::ServerLegendTextBox_Change() {
    storeComponentField(&ServerComponent::Legend, "ServerLegendTextBox");
}

void ArcGisConverterStep2Form::ProjectionTextBox_Change() {
    storeComponentField(&ServerComponent::Projection, "ProjectionTextBox");
}

void ArcGisConverterStep2Form::OutputComboBox_Change() {
    if ((*this)["OutputComboBox"].listIndex() >= 0) {
        storeComponentField(&ServerComponent::ImageFormat, "OutputComboBox");
    }
}

void ArcGisConverterStep2Form::ServerOpacityComboBox_Change() {
    // Typed text that matches no entry is not an opacity.
    if ((*this)["ServerOpacityComboBox"].listIndex() >= 0) {
        storeComponentField(&ServerComponent::Opacity, "ServerOpacityComboBox");
    }
}

void ArcGisConverterStep2Form::componentKeyFilter(int& keyCode) {
    if (!context().vars.EventsEnabled || !selectedComponent()) {
        keyCode = 0;
    }
}

void ArcGisConverterStep2Form::ServerHostTextBox_KeyDown(int& keyCode, int /*shift*/) {
    componentKeyFilter(keyCode);
}

void ArcGisConverterStep2Form::ServerServiceTextBox_KeyDown(int& keyCode, int /*shift*/) {
    componentKeyFilter(keyCode);
}

void ArcGisConverterStep2Form::ServerLayersTextBox_KeyDown(int& keyCode, int /*shift*/) {
    componentKeyFilter(keyCode);
}

void ArcGisConverterStep2Form::ServerLegendTextBox_KeyDown(int& keyCode, int /*shift*/) {
    componentKeyFilter(keyCode);
}

void ArcGisConverterStep2Form::ProjectionTextBox_KeyDown(int& keyCode, int /*shift*/) {
    // The main keyboard's digits only: keypad digits, Backspace, Delete and arrows too are
    // discarded.
    if (keyCode < forms::KeyCode::Digit0 || keyCode > forms::KeyCode::Digit0 + 9) {
        keyCode = 0;
    }
}

void ArcGisConverterStep2Form::RemoveServerCommandButton_Click() {
    auto& vars = context().vars;
    auto& self = *this;
    ImageService* service = selectedService();
    auto& components = self["ServerNumberComboBox"];
    const int c = components.listIndex();
    if (!vars.EventsEnabled || !selectedComponent()) {
        return;
    }
    vars.EventsEnabled = false;
    components.removeItem(c);
    for (int i = c; i < components.listCount(); ++i) {
        components.setList(i, numberText(static_cast<std::size_t>(i) + 1));
    }
    service->Servers.erase(service->Servers.begin() + c);
    if (components.listCount() > 0) {
        vars.EventsEnabled = true;
        components.setListIndex(c > 0 ? c - 1 : 0);  // loads that component
        return;
    }
    self["CapabilityButton"].setEnabled(false);
    self["RemoveServerCommandButton"].setEnabled(false);
    resetComponentBoxes();
    components.setListIndex(-1);
    vars.EventsEnabled = true;
}

// --- The browser ----------------------------------------------------------------------

void ArcGisConverterStep2Form::BrowseGeographyButton_Click() {
    // Nothing is said when no browser starts: the catalogue is only a help to the user.
    context().desktop().startProgram(browserCommand(ServiceCatalogueAddress()));
}

void ArcGisConverterStep2Form::CapabilityButton_Click() {
    auto& self = *this;
    if (!context().vars.EventsEnabled || !selectedComponent()) {
        return;
    }
    const std::string type = self["ServiceTypeComboBox"].text();
    const std::string host = self["ServerHostTextBox"].text();
    const std::string service = self["ServerServiceTextBox"].text();
    auto& desktop = context().desktop();
    try {
        std::string target;
        if (type == "WMS") {
            target = wmsCapabilitiesAddress(host, service);
        } else if (type == "ArcIMS") {
            fso::FileSystemObject fso;
            target = writeCapabilitiesPage(fso, host, service);
        } else {
            return;
        }
        if (!desktop.startProgram(browserCommand(target))) {
            desktop.messageBox(CapabilitiesError, desktop::MessageButtons::Ok, "");
        }
    } catch (const PrivateFolderError& refused) {
        desktop.messageBox(refused.what(), desktop::MessageButtons::Ok, "");
    } catch (const fso::FsoError&) {
        desktop.messageBox(CapabilitiesError, desktop::MessageButtons::Ok, "");
    } catch (const std::filesystem::filesystem_error&) {
        desktop.messageBox(CapabilitiesError, desktop::MessageButtons::Ok, "");
    }
}

}  // namespace qv
