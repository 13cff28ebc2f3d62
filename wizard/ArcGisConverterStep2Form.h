#pragma once

// Page 2: the background. Two modes, switched by the two option buttons at the top: remote
// image services (the "Image Servers" page of the tab control) or local raster images and
// background polygon layers of the map (the "Local Images" page). The tab control shows no
// tabs; the mode buttons are the only way between its pages.

#include <string>

#include "core/ArcGISVariables.h"
#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep2Form : public WizardPage {
public:
    explicit ArcGisConverterStep2Form(ConverterContext& context);

    // Pages of MultiPageControl.
    static constexpr int ImageServerPage = 0;
    static constexpr int LocalImagePage = 1;

    // The mode buttons (always act).
    void ArcIMSButton_Click();
    void LocalImagesButton_Click();

    // Local images (local-images mode only).
    void AddImageButton_Click();
    void RemoveImageButton_Click();
    void IncludedImageLayersListBox_DblClick();

    // Background polygons (local-images mode only, except the list's selection handler).
    void AddPolygonButton_Click();
    void RemovePolygonButton_Click();
    void IncludedPolygonsListBox_Click();
    void IncludedPolygonsListBox_DblClick();
    void NameComboBox_Change();
    void URLComboBox_Change();
    void OpacityComboBox_Change();
    void CurrentStyleButton_Click();
    void CustomStyleButton_Click();
    void ChooseStyleButton_Click();

    // Image services.
    void NewServiceButton_Click();
    void RemoveServiceButton_Click();
    void ImageServiseListComboBox_Change();
    void ServiceTypeComboBox_Change();
    void ServiceCaptionTextBox_Change();
    void ServiceCaptionTextBox_KeyDown(int& keyCode, int shift);
    void DefaultServiceCheckBox_Click();

    // Server components of the selected service.
    void NewServerCommandButton_Click();
    void RemoveServerCommandButton_Click();
    void ServerNumberComboBox_Change();
    void ServerHostTextBox_Change();
    void ServerServiceTextBox_Change();
    void ServerLayersTextBox_Change();
    void ServerLegendTextBox_Change();
    void ProjectionTextBox_Change();
    void OutputComboBox_Change();
    void ServerOpacityComboBox_Change();
    void ServerHostTextBox_KeyDown(int& keyCode, int shift);
    void ServerServiceTextBox_KeyDown(int& keyCode, int shift);
    void ServerLayersTextBox_KeyDown(int& keyCode, int shift);
    void ServerLegendTextBox_KeyDown(int& keyCode, int shift);
    void ProjectionTextBox_KeyDown(int& keyCode, int shift);

    // The browser: the service catalogue, and the capabilities of the selected component.
    void BrowseGeographyButton_Click();
    void CapabilityButton_Click();

private:
    // The selected background polygon's record, nullptr when no row is selected.
    BackgroundPolygon* selectedPolygon();
    // The selected service and component, nullptr when none is selected.
    ImageService* selectedService();
    ServerComponent* selectedComponent();
    // The polygon field lists refilled from the layer of that id.
    void fillPolygonFieldLists(const std::string& layerId);
    // The host, service, layers and legend boxes emptied.
    void clearComponentTexts();
    // The component boxes emptied, the output and opacity boxes at their defaults.
    void resetComponentBoxes();
    // Discards the key unless events are on and a component is selected.
    void componentKeyFilter(int& keyCode);
    // Stores a component box's text into the selected component.
    void storeComponentField(std::string ServerComponent::*field, const char* box);
};

}  // namespace qv
