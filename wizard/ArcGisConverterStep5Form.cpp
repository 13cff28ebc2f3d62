/*
 * Builds the point layer page and moves values between its controls and the PointLayer records in
 * the shared context. The constructor creates the controls and then wires them; later an add or a
 * click on an included row loads one record into the editors, and the editors' handlers write
 * changes back to the selected record. EventsEnabled in the context's vars separates the two
 * directions: while a record is being loaded it is off, so the change events raised by filling the
 * controls stop at the guards. Groups and field lists go through groups_, which works on this same
 * page.
 */
#include "wizard/ArcGisConverterStep5Form.h"

#include "core/ConverterContext.h"
#include "core/Inventory.h"
#include "platform/fso/FileSystemObject.h"
#include "wizard/LayerStyle.h"
#include "wizard/WizardPage.h"

namespace qv {

using forms::ControlKind;
using forms::Rect;

namespace {

constexpr const char* FrameName = "PointFrame";

// The column of the layer editors, right of the lists.
constexpr int EditorLeft = 452;
constexpr int EditorWidth = 236;
// The editors' lower rows put their label to the left of the field.
constexpr int RowLabelWidth = 116;
// Label and field share the editor column: the field starts at 452 + 116 + 4 = 572 and is 236 -
// 116 - 4 = 116 wide, so it ends at 688, the same right edge as the full-width editors (452 +
// 236).
constexpr int RowFieldLeft = EditorLeft + RowLabelWidth + 4;
constexpr int RowFieldWidth = EditorWidth - RowLabelWidth - 4;

}  // namespace

ArcGisConverterStep5Form::ArcGisConverterStep5Form(ConverterContext& context)
    : WizardPage(context, 5, "ArcGisConverterStep5Form", "Point Layers",
                 "Quarvel Converter, Step 5: Point Layers"),
      groups_(context, *this, context.vars.PointLayers, pointPageRules()) {
    using namespace pageLayout;
    // On this page the navigation buttons come first in the focus order, then the frame.
    addNextButton("Next >>", "Continue to next dialog (defining project options)");
    addBackButton("<< Back", "Go back to previous dialog (line layers)");
    addCancelButton("Cancel the Quarvel converter session");
    addHelpButton("Opens Internet Explorer with Help information about this screen");

    add(FrameName, ControlKind::Frame, {ContentLeft, ContentTop, ContentWidth, ContentHeight})
        .setCaption("Define Point Layers");

    addGroupControls(*this, FrameName, "Add a new optional group of layers",
                     "List of available point layers");

    // Editors of the selected layer, top to bottom.
    addInside(*this, "LayerNameLabel", ControlKind::Label, {EditorLeft, 64, EditorWidth, 18},
              FrameName, -1, "Layer Name :");
    addInside(*this, "NameTextBox", ControlKind::TextBox, {EditorLeft, 84, EditorWidth, 21},
              FrameName, -1, {}, "Layer name as it will appear in Quarvel menu");
    addInside(*this, "NameLabel", ControlKind::Label, {EditorLeft, 112, EditorWidth, 18}, FrameName,
              -1, "Name field :");
    addInside(*this, "NameComboBox", ControlKind::ComboBox, {EditorLeft, 130, EditorWidth, 21},
              FrameName, -1, {}, "Field with point labels for the current layer");
    addInside(*this, "URLLabel", ControlKind::Label, {EditorLeft, 158, EditorWidth, 18}, FrameName,
              -1, "URL Field :");
    addInside(*this, "URLComboBox", ControlKind::ComboBox, {EditorLeft, 176, EditorWidth, 21},
              FrameName, -1, {}, "Field with hyperlinks for the current layer");
    addInside(*this, "AdditionalLabel", ControlKind::Label, {EditorLeft, 204, EditorWidth, 18},
              FrameName, -1, "Additional Fields :");
    addInside(*this, "AddFieldsListBox", ControlKind::ListBox, {EditorLeft, 222, EditorWidth, 90},
              FrameName, -1, {},
              "Additional point attributes to be exposed in Quarvel information window")
        .setSelectionMode(forms::SelectionMode::Extended);

    // The symbol kinds in a row under their shared caption.
    addInside(*this, "StyleLabel", ControlKind::Label, {EditorLeft, 320, EditorWidth, 18},
              FrameName, -1, "Style selection :");
    // The three symbol options start disabled because there is no layer to apply them to yet;
    // AddLayerButton_Click enables them. Oval is marked before its onClick is assigned, so this
    // default runs no handler.
    auto& oval = addInside(*this, "OvalStyleButton", ControlKind::OptionButton,
                           {EditorLeft, 340, 60, 20}, FrameName, -1, "Oval",
                           "Points in this layer will be shown as circles with color and size "
                           "specified below");
    oval.setValue(true);
    oval.setEnabled(false);
    addInside(*this, "RectangleStyleButton", ControlKind::OptionButton,
              {EditorLeft + 64, 340, 90, 20}, FrameName, -1, "Rectangle",
              "Points in this layer will be shown as squares with color and size specified below")
        .setEnabled(false);
    addInside(*this, "ImageStyleButton", ControlKind::OptionButton, {EditorLeft + 158, 340, 70, 20},
              FrameName, -1, "Image", "Point symbols for this layer will use icons specified below")
        .setEnabled(false);

    addInside(*this, "ImageFileLabel", ControlKind::Label, {EditorLeft, 368, EditorWidth - 40, 18},
              FrameName, -1, "Image File :");
    addInside(*this, "ImageFileTextBox", ControlKind::TextBox,
              {EditorLeft, 386, EditorWidth - 40, 21}, FrameName, -1, {},
              "GIF or JPG file with point symbol for this layer (must be flipped, placed in "
              "\"/quarv/icons\" folder)")
        .setEnabled(false);
    addInside(*this, "ImageCommandButton", ControlKind::CommandButton,
              {EditorLeft + EditorWidth - 34, 384, 34, 25}, FrameName, -1, "...")
        .setEnabled(false);

    addInside(*this, "SizeLabel", ControlKind::Label, {EditorLeft, 420, RowLabelWidth, 18},
              FrameName, -1, "Size :");
    addInside(
        *this, "SizeComboBox", ControlKind::ComboBox, {RowFieldLeft, 418, RowFieldWidth, 21},
        FrameName, -1, {},
        "Size of point symbols: 0 is standard size; make it bigger (with positive) or smaller "
        "(with negative value)");
    addInside(*this, "ColorStyleLabel", ControlKind::Label, {EditorLeft, 452, RowLabelWidth, 18},
              FrameName, -1, "Color & Outline:");
    addInside(
        *this, "ChooseStyleButton", ControlKind::CommandButton,
        {RowFieldLeft, 448, RowFieldWidth, 26}, FrameName, -1, "Choose",
        "Open a dialog to define color and size of point outline, for circle and square symbols")
        .setEnabled(false);

    // Forms 2.0 controls: Tahoma throughout.
    for (const auto& control : controls()) {
        control->setFontName("Tahoma");
    }

    // Wiring comes after the controls are built, so none of the captions, values and states set
    // above reaches a handler assigned below. The lambdas hold a plain this pointer, so they may
    // run only while the page exists.
    groups_.wire();
    auto& self = *this;
    self["AddLayerButton"].onClick = [this] { AddLayerButton_Click(); };
    self["AvailableListBox"].onDblClick = [this] { AvailableListBox_DblClick(); };
    self["IncludedListBox"].onClick = [this] { IncludedListBox_Click(); };
    self["IncludedListBox"].onDblClick = [this] { IncludedListBox_DblClick(); };
    self["RemoveLayerButton"].onClick = [this] { RemoveLayerButton_Click(); };
    self["NameComboBox"].onChange = [this] { NameComboBox_Change(); };
    self["URLComboBox"].onChange = [this] { URLComboBox_Change(); };
    self["AddFieldsListBox"].onMouseUp = [this](int button, int shift, float x, float y) {
        AddFieldsListBox_MouseUp(button, shift, x, y);
    };
    self["OvalStyleButton"].onClick = [this] { OvalStyleButton_Click(); };
    self["RectangleStyleButton"].onClick = [this] { RectangleStyleButton_Click(); };
    self["ImageStyleButton"].onClick = [this] { ImageStyleButton_Click(); };
    self["SizeComboBox"].onChange = [this] { SizeComboBox_Change(); };
    self["ImageCommandButton"].onClick = [this] { ImageCommandButton_Click(); };
    self["ImageFileTextBox"].onChange = [this] { ImageFileTextBox_Change(); };
    self["ChooseStyleButton"].onClick = [this] { ChooseStyleButton_Click(); };
}

PointLayer* ArcGisConverterStep5Form::selectedRecord() {
    return groups_.layer();
}

bool ArcGisConverterStep5Form::layerGuard() const {
    return context().vars.EventsEnabled && (*this)["GroupNumComboBox"].listIndex() >= 0 &&
           !(*this)["IncludedListBox"].text().empty();
}

// Takes a new record from groups_, sets its defaults, and then brings the editors to the same
// state. The final values are written to the record directly, not left to the change handlers, so
// they hold whatever events the controls raise on the way.
void ArcGisConverterStep5Form::AddLayerButton_Click() {
    PointLayer* record = groups_.beginAddLayer();
    if (record == nullptr) {
        return;
    }
    auto& self = *this;
    // A fresh colour is black until the first feature's symbol gives it one.
    record->FillColor = Rgb{0};
    record->BorderColor = Rgb{0};
    record->LineWidth = 0;
    for (const char* name : {"RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton",
                             "ImageStyleButton", "ChooseStyleButton"}) {
        self[name].setEnabled(true);
    }
    // The new record has no image file; the box must not show the last layer's.
    self["ImageFileTextBox"].setText("");

    const std::string id = record->LayerId;
    fillFieldLists(id);
    // Needs the black colours and zero width set above: on a missing, unreadable or non-marker
    // symbol it returns without writing, and those defaults remain.
    readMarkerStyle(*record);

    record->SymbolKind = 0;
    auto& names = self["NameComboBox"];
    if (names.listCount() > 0) {
        names.setListIndex(0);
    }
    // Row 0 of the URL list stands for no hyperlink, in line with the cleared UrlField below and
    // with the way URLComboBox_Change stores that row.
    self["URLComboBox"].setListIndex(0);
    self["OvalStyleButton"].setValue(true);
    showSymbolKind(0);
    auto& sizes = self["SizeComboBox"];
    if (sizes.listCount() > StandardSizeEntry) {
        sizes.setListIndex(StandardSizeEntry);
    }

    record->NameField = names.text();
    record->UrlField.clear();
    record->AddFields.clear();
    record->SizeStep = 0;
    context().vars.EventsEnabled = true;
}

void ArcGisConverterStep5Form::fillFieldLists(const std::string& layerId) {
    auto& self = *this;
    groups_.fillFieldLists(layerId, {&self["AddFieldsListBox"]});
}

// Reads fill colour, outline colour and outline width into locals, and writes the record only
// after all reads have succeeded. A HostError halfway, say in outlineSize(), therefore can't leave
// a new fill colour beside an old border.
void ArcGisConverterStep5Form::readMarkerStyle(PointLayer& record) {
    auto symbol = firstFeatureSymbol(context().vars, record.LayerId);
    try {
        auto marker = symbol ? symbol->asMarkerSymbol() : nullptr;
        if (!marker) {
            return;  // no feature, or not drawn as a marker: the fresh colours stay
        }
        const Rgb colour = marker->color();
        // Without an outline the border takes the fill colour and the width is 0, and the
        // outline's own colour and size aren't read at all. With one, the size passes through
        // widthFromHost() before it is stored.
        const bool outlined = marker->isOutlined();
        const Rgb border = outlined ? marker->outlineColor() : colour;
        const float width = outlined ? widthFromHost(marker->outlineSize()) : 0.0f;
        record.FillColor = colour;
        record.BorderColor = border;
        record.LineWidth = width;
    } catch (const host::HostError&) {
        // A symbol that cannot be read leaves the fresh colours.
    }
}

void ArcGisConverterStep5Form::AvailableListBox_DblClick() {
    AddLayerButton_Click();
}

void ArcGisConverterStep5Form::IncludedListBox_Click() {
    auto& vars = context().vars;
    if (!vars.EventsEnabled || (*this)["IncludedListBox"].listIndex() < 0) {
        return;
    }
    PointLayer* selected = selectedRecord();
    if (selected == nullptr) {
        return;
    }
    // Stays off until the last line. There is no return in between; an early exit added there
    // would leave the guarded editors ignoring the user.
    vars.EventsEnabled = false;
    // A copy: the handlers that the refills raise must not see a half-loaded record.
    const PointLayer record = *selected;
    auto& self = *this;
    self["NameTextBox"].setText(record.MenuName);
    fillFieldLists(record.LayerId);

    auto& names = self["NameComboBox"];
    if (record.NameField.empty()) {
        names.setListIndex(-1);
    } else {
        LayerGroups<PointLayer>::selectEntry(names, record.NameField);
    }
    auto& urls = self["URLComboBox"];
    if (record.UrlField.empty()) {
        urls.setListIndex(0);
    } else {
        LayerGroups<PointLayer>::selectEntry(urls, record.UrlField);
    }

    // Each row is cleared first and then marked if its text is among the stored names: with rows
    // A, B, C and AddFields {C, X}, only C ends up selected. X has no row to mark, but it stays in
    // the record until the next accepted mouse-up rebuilds the list.
    auto& fields = self["AddFieldsListBox"];
    for (int row = 0; row < fields.listCount(); ++row) {
        fields.setSelected(row, false);
        for (const auto& field : record.AddFields) {
            if (field == fields.list(row)) {
                fields.setSelected(row, true);
                break;
            }
        }
    }

    auto& sizes = self["SizeComboBox"];
    // Undoes the shift made in SizeComboBox_Change: step -3 selects row 7, step 0 row 10 and step
    // 2 row 12. A step outside the list leaves the selection as it was.
    const int entry = record.SizeStep + StandardSizeEntry;
    if (entry >= 0 && entry < sizes.listCount()) {
        sizes.setListIndex(entry);
    }

    // The option handlers are blocked while events are off, so each case calls showSymbolKind()
    // itself. Kinds other than 1 and 2 show as oval. Clearing the file box for them changes only
    // the display; ImageFile in the record is kept.
    switch (record.SymbolKind) {
        case 2:
            self["ImageStyleButton"].setValue(true);
            self["ImageFileTextBox"].setText(record.ImageFile);
            showSymbolKind(2);
            break;
        case 1:
            self["RectangleStyleButton"].setValue(true);
            self["ImageFileTextBox"].setText("");
            showSymbolKind(1);
            break;
        default:
            self["OvalStyleButton"].setValue(true);
            self["ImageFileTextBox"].setText("");
            showSymbolKind(0);
            break;
    }
    vars.EventsEnabled = true;
}

void ArcGisConverterStep5Form::IncludedListBox_DblClick() {
    RemoveLayerButton_Click();
}

void ArcGisConverterStep5Form::RemoveLayerButton_Click() {
    if (!context().vars.EventsEnabled || (*this)["IncludedListBox"].text().empty()) {
        return;
    }
    if (!groups_.removeSelectedLayer()) {
        return;
    }
    auto& self = *this;
    if (self["IncludedListBox"].listCount() == 0) {
        // Back to the state before the first add; the size list keeps its selection.
        for (const char* name :
             {"RemoveLayerButton", "OvalStyleButton", "RectangleStyleButton", "ImageCommandButton",
              "ImageStyleButton", "ImageFileTextBox", "ChooseStyleButton"}) {
            self[name].setEnabled(false);
        }
        self["AddFieldsListBox"].clear();
        self["NameComboBox"].clear();
        self["URLComboBox"].clear();
        self["NameTextBox"].setText("");
    }
    // After a removal another row may be selected, so the editors are loaded again; with no
    // selected row the call returns before changing anything.
    IncludedListBox_Click();
}

void ArcGisConverterStep5Form::NameComboBox_Change() {
    if (!layerGuard()) {
        return;
    }
    if (PointLayer* record = selectedRecord()) {
        record->NameField = (*this)["NameComboBox"].text();
    }
}

void ArcGisConverterStep5Form::URLComboBox_Change() {
    if (!layerGuard()) {
        return;
    }
    if (PointLayer* record = selectedRecord()) {
        const auto& urls = (*this)["URLComboBox"];
        // Row 0 is stored as an empty string, which IncludedListBox_Click turns back into row 0.
        // Rows 1 and up store their text, and so does an index of -1.
        record->UrlField = urls.listIndex() == 0 ? std::string() : urls.text();
    }
}

// Rebuilds AddFields from the whole selection instead of adding or removing one name, so
// deselected rows drop out by themselves. With rows A to D, selecting D and then B stores {B, D}.
void ArcGisConverterStep5Form::AddFieldsListBox_MouseUp(int button, int /*shift*/, float /*x*/,
                                                        float /*y*/) {
    if (button != 1 || (*this)["IncludedListBox"].text().empty() || !context().vars.EventsEnabled) {
        return;
    }
    PointLayer* record = selectedRecord();
    if (record == nullptr) {
        return;
    }
    // The selected rows in list order, which is field order, whatever the order of clicks.
    const auto& fields = (*this)["AddFieldsListBox"];
    std::vector<std::string> chosen;
    for (int row = 0; row < fields.listCount(); ++row) {
        if (fields.selected(row)) {
            chosen.push_back(fields.list(row));
        }
    }
    record->AddFields = std::move(chosen);
}

// Changes control states only: it writes no record and tests no guard, so IncludedListBox_Click
// can call it while events are off. The image controls and the outline button exclude each other.
void ArcGisConverterStep5Form::showSymbolKind(int kind) {
    auto& self = *this;
    const bool image = kind == 2;
    self["ImageCommandButton"].setEnabled(image);
    self["ImageFileTextBox"].setEnabled(image);
    self["ChooseStyleButton"].setEnabled(!image);
}

// Shared by the three option handlers. The value test lets only an option that is now set store
// its kind, so a click event from one that isn't set can't overwrite the new choice.
void ArcGisConverterStep5Form::symbolKindChosen(const char* option, int kind) {
    if (!layerGuard() || !(*this)[option].value()) {
        return;
    }
    PointLayer* record = selectedRecord();
    if (record == nullptr) {
        return;
    }
    // The image file stays: switching back to the image symbol uses it again.
    record->SymbolKind = static_cast<std::int16_t>(kind);
    showSymbolKind(kind);
}

void ArcGisConverterStep5Form::OvalStyleButton_Click() {
    symbolKindChosen("OvalStyleButton", 0);
}

void ArcGisConverterStep5Form::RectangleStyleButton_Click() {
    symbolKindChosen("RectangleStyleButton", 1);
}

void ArcGisConverterStep5Form::ImageStyleButton_Click() {
    symbolKindChosen("ImageStyleButton", 2);
}

// Stores the row relative to row 10: row 7 becomes step -3, row 12 step 2. An index below 0 means
// no row is chosen and leaves the step alone.
void ArcGisConverterStep5Form::SizeComboBox_Change() {
    const int entry = (*this)["SizeComboBox"].listIndex();
    if (!layerGuard() || entry < 0) {
        return;
    }
    if (PointLayer* record = selectedRecord()) {
        record->SizeStep = static_cast<std::int16_t>(entry - StandardSizeEntry);
    }
}

bool ArcGisConverterStep5Form::imageGuard() const {
    return context().vars.EventsEnabled && !(*this)["IncludedListBox"].text().empty() &&
           (*this)["ImageStyleButton"].value();
}

// Puts the picked name into the text box and writes no record itself; storing is the job of
// ImageFileTextBox_Change, which is wired to that box. A pick of C:\pics\well.gif shows as
// well.gif.
void ArcGisConverterStep5Form::ImageCommandButton_Click() {
    if (!imageGuard()) {
        return;
    }
    // A cancel or a failed dialog ends the pick silently, with nothing changed.
    std::optional<std::string> path;
    try {
        path = context().desktop().openFile("", ImageFilter, "");
    } catch (const std::exception&) {
        return;
    }
    if (!path) {
        return;
    }
    // Only the file name: the viewer looks for icons in its own folder.
    (*this)["ImageFileTextBox"].setText(fso::FileSystemObject::GetFileName(*path));
}

// Because the guard asks for the image option, emptying the box for an oval or rectangle layer
// doesn't erase that layer's stored file. Typed text is stored as it stands, without the cut to a
// bare file name that a picked path gets.
void ArcGisConverterStep5Form::ImageFileTextBox_Change() {
    if (!imageGuard()) {
        return;
    }
    if (PointLayer* record = selectedRecord()) {
        record->ImageFile = (*this)["ImageFileTextBox"].text();
    }
}

void ArcGisConverterStep5Form::ChooseStyleButton_Click() {
    if (!layerGuard() || (*this)["ImageStyleButton"].value()) {
        return;
    }
    if (const PointLayer* record = selectedRecord()) {
        openStyleDialog(context(), *record);
    }
}

}  // namespace qv
