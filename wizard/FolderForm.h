#pragma once

// The folder dialog: a modal dialog in which the user picks the output folder. It is never
// unloaded: OK and Cancel only hide it, so it opens again on the last drive and folder.

#include <string>

#include "platform/forms/Form.h"

namespace qv {

class ConverterContext;

class FolderDialogForm : public forms::Form {
public:
    explicit FolderDialogForm(ConverterContext& context);

    // What page 6 sets before the dialog opens: the folder list's path (a text that is no
    // folder leaves the list where it was) and the folder text.
    void preset(const std::string& folder);

    // The folder text of a path: the path followed by exactly one "/".
    static std::string folderText(const std::string& path);

    void DriveBox_Change();
    void FolderBox_Change();
    void FolderBox_Validate() {}
    void OKButton_Click();
    void CancelButton_Click();

private:
    ConverterContext& context_;
};

}  // namespace qv
