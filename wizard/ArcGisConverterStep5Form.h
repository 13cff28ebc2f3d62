#pragma once

// Page 5: the point layers, sorted into the Foreground group and optional groups, each with
// its menu name, label, hyperlink and additional fields and its point symbol.

#include <string>

#include "wizard/LayerGroups.h"
#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep5Form : public WizardPage {
public:
    explicit ArcGisConverterStep5Form(ConverterContext& context);

    // The layer list of the shown group.
    void AddLayerButton_Click();
    void AvailableListBox_DblClick();
    void IncludedListBox_Click();
    void IncludedListBox_DblClick();
    void RemoveLayerButton_Click();

    // Field editors of the selected layer.
    void NameComboBox_Change();
    void URLComboBox_Change();
    void AddFieldsListBox_MouseUp(int button, int shift, float x, float y);

    // Point symbol of the selected layer.
    void OvalStyleButton_Click();
    void RectangleStyleButton_Click();
    void ImageStyleButton_Click();
    void SizeComboBox_Change();
    void ImageCommandButton_Click();
    void ImageFileTextBox_Change();
    void ChooseStyleButton_Click();

    // Entry p of SizeComboBox is size step p - 10.
    static constexpr int StandardSizeEntry = 10;
    static constexpr const char* ImageFilter =
        "JPEG Files (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif|PNG Graphic (*.png)|*.png";

private:
    // The record of the selected row in the selected group, nullptr when either is missing.
    PointLayer* selectedRecord();
    // EventsEnabled, a selected group and a selected row that shows a text.
    bool layerGuard() const;
    // EventsEnabled, a selected row that shows a text, and the image symbol set.
    bool imageGuard() const;
    // Fills the name, URL and additional-field lists with the layer's fields from the third.
    void fillFieldLists(const std::string& layerId);
    // The colours and outline width of the marker symbol of the layer's first feature.
    void readMarkerStyle(PointLayer& record);
    // One of the three symbol options has been set: store its kind and switch the editors.
    void symbolKindChosen(const char* option, int kind);
    // The image controls follow the kind: usable only for the image symbol.
    void showSymbolKind(int kind);

    // The group list, the group name, New and Remove, and the menu name.
    LayerGroups<PointLayer> groups_;
};

}  // namespace qv
