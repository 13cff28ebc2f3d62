#pragma once

// Page 4: the line layers, sorted into the Foreground group and optional groups, each with
// its menu name, label and hyperlink fields and style.

#include "wizard/LayerGroups.h"
#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep4Form : public WizardPage {
public:
    explicit ArcGisConverterStep4Form(ConverterContext& context);

    // The group list, group names, New, Remove and menu names.
    LayerGroups<LineLayer>& groups() { return groups_; }

    void AddLayerButton_Click();
    void AvailableListBox_DblClick();
    void IncludedListBox_Click();
    void IncludedListBox_DblClick();
    void NameComboBox_Change();
    void URLComboBox_Change();
    void RemoveLayerButton_Click();
    void CurrentStyleButton_Click();
    void CustomStyleButton_Click();
    void ChooseStyleButton_Click();

private:
    // The record of the selected row in the selected group, only while EventsEnabled is set.
    LineLayer* editedLayer();

    LayerGroups<LineLayer> groups_;
};

}  // namespace qv
