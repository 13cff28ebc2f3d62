#include "wizard/FolderForm.h"

#include <stdexcept>

#include "core/ConverterContext.h"
#include "platform/fso/FileSystemObject.h"
#include "wizard/ArcGisConverterStep6Form.h"

namespace qv {

using forms::ControlKind;

namespace {

constexpr const char* Font = "Tahoma";
constexpr const char* FallbackDrive = "/";

}  // namespace

FolderDialogForm::FolderDialogForm(ConverterContext& context)
    : Form("FolderDialogForm", "Select Folder", 320, 330), context_(context) {
    const std::string frame = "FolderFrame";
    add(frame, ControlKind::Frame, {8, 8, 304, 274});
    auto& drives = add("DriveBox", ControlKind::DriveListBox, {12, 16, 280, 21}, frame);
    drives.setFontName(Font);
    auto& folders = add("FolderBox", ControlKind::DirListBox, {12, 44, 280, 186}, frame);
    folders.setFontName(Font);
    auto& text = add("FolderTextBox", ControlKind::TextBox, {12, 240, 280, 21}, frame);
    text.setEnabled(false);
    text.setFontName(Font);
    auto& ok = add("OKButton", ControlKind::CommandButton, {128, 292, 88, 26});
    ok.setCaption("OK");
    ok.setDefault(true);
    auto& cancel = add("CancelButton", ControlKind::CommandButton, {224, 292, 88, 26});
    cancel.setCaption("Cancel");
    cancel.setCancel(true);

    // The lists start on the process's current drive and folder; the folder text stays
    // empty until a folder is chosen or page 6 presets one.

    drives.onChange = [this] { DriveBox_Change(); };
    // The handlers capture this, so the form must stay at the same address while its controls can
    // raise events.
    folders.onChange = [this] { FolderBox_Change(); };
    ok.onClick = [this] { OKButton_Click(); };
    cancel.onClick = [this] { CancelButton_Click(); };
}

// Strips all trailing slashes before adding one: "/data/out//" gives "/data/out/", and both "/"
// and an empty path give "/".
std::string FolderDialogForm::folderText(const std::string& path) {
    std::string text = path;
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text + "/";
}

void FolderDialogForm::preset(const std::string& folder) {
    auto& folders = (*this)["FolderBox"];
    try {
        // The text is set after this call, so it ends up as the given folder whether or not the
        // list could move there.
        folders.setPath(folder);
    } catch (const std::runtime_error&) {
        // No such folder: the list stays where it was; the text shows what page 6 holds.
    }
    (*this)["FolderTextBox"].setText(folder);
}

void FolderDialogForm::DriveBox_Change() {
    auto& drives = (*this)["DriveBox"];
    auto& folders = (*this)["FolderBox"];
    try {
        folders.setPath(drives.drive());
        (*this)["FolderTextBox"].setText(folders.path());
    } catch (const std::runtime_error&) {
        context_.desktop().messageBox("Drive is not available", desktop::MessageButtons::Ok, "");
        // Falls back to the root only when another drive failed; if the root itself is the one
        // that failed, setting it again could not help.
        if (drives.drive() != FallbackDrive) {
            try {
                drives.setDrive(FallbackDrive);
            } catch (const std::runtime_error&) {
                // Not even the root can be read: the lists stay as they are.
            }
        }
    }
}

void FolderDialogForm::FolderBox_Change() {
    (*this)["FolderTextBox"].setText((*this)["FolderBox"].path());
}

void FolderDialogForm::OKButton_Click() {
    const std::string folder = folderText((*this)["FolderBox"].path());
    const std::string project = folder + "layers.xml";
    const fso::FileSystemObject fso;
    // A link is no file of ours to overwrite: the export refuses it with its cause.
    if (fso.FileExists(project) && !fso.IsSpecialFile(project)) {
        const auto answer = context_.desktop().messageBox(
            "File LAYERS.XML already exists in this folder. Overwrite?",
            desktop::MessageButtons::YesNo, "Quarvel Converter");
        if (answer != desktop::MessageResult::Yes) {
            return;
        }
    }
    if (auto* page6 = context_.loaded<ArcGisConverterStep6Form>()) {
        (*page6)["ProjectLocationTextBox"].setText(folder);
    }
    Hide();
}

void FolderDialogForm::CancelButton_Click() {
    Hide();
}

}  // namespace qv
