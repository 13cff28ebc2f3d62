#pragma once

// Page 1: the base thematic layer, its name, URL, opacity and style, and its attribute
// groups (named lists of numeric fields, one choropleth variable group each).

#include <string>

#include "wizard/WizardPage.h"

namespace qv {

class ArcGISConverterStep1Form : public WizardPage {
public:
    explicit ArcGISConverterStep1Form(ConverterContext& context);

    // The entry text of group number `number` (1 on): the number with a blank for its sign.
    static std::string groupEntryText(int number);

    // Stores the four base texts, shows page 2 and keeps page 1's window.
    void NextButton_Click() override;

    void BaseLayerComboBox_Click();
    void OpacityComboBox_Change();
    void URLComboBox_Change();
    void CurrentStyleButton_Click();
    void CustomStyleButton_Click();
    void ChooseStyleButton_Click();
    void NewGroupButton_Click();
    void RemoveGroupButton_Click();
    void GroupNumComboBox_Change();
    void GroupNameTextBox_Change();
    void GroupNameTextBox_KeyDown(int& keyCode, int shift);
    void AddFieldButton_Click();
    void RemoveFieldButton_Click();
    void AvailableListBox_DblClick();
    void IncludedListBox_DblClick();

private:
    // The selected group's index, or -1 when no group is listed or none is selected.
    int selectedGroup() const;
};

}  // namespace qv
