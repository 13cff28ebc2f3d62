#include "platform/qt/FormRenderer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/QtKeys.h"

namespace qv::qtui {

using forms::Control;
using forms::ControlKind;
using forms::Property;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A widget's text as the model takes it: an unpaired surrogate (a broken paste or input
// method) becomes U+FFFD, where toStdString alone would make it "?".
std::string utf8(const QString& text) {
    const QVector<uint> points = text.toUcs4();  // replaces unpaired surrogates by U+FFFD
    return QString::fromUcs4(points.constData(), points.size()).toStdString();
}

bool isList(ControlKind kind) {
    return kind == ControlKind::ListBox || kind == ControlKind::DirListBox;
}

bool isCombo(ControlKind kind) {
    return kind == ControlKind::ComboBox || kind == ControlKind::DriveListBox;
}

// The character a key types, as the key-press filter sees it: printable characters and
// the control characters of Backspace, Enter, Escape and Ctrl+letter; 0 for other keys.
int typedCharacter(const QKeyEvent& event) {
    const QVector<uint> text = event.text().toUcs4();  // a letter beyond 16 bits is one too
    // Keys without text, such as the arrows, and keys that give several characters both count as
    // typing nothing.
    if (text.size() != 1) {
        return 0;
    }
    const auto ch = static_cast<int>(text.at(0));
    return ch == 0x7F ? 0 : ch;  // Delete types nothing
}

// Events by which a text box's text can change without the key that passed the filters
// last: the mouse (middle-button paste), the context menu, a drop, an input method.
bool endsKeyEdit(QEvent::Type type) {
    // A key release is among them because a line edit changes its text during the press; the mark
    // of a key that edited nothing thus ends with its release.
    switch (type) {
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            return true;
        default:
            return false;
    }
}

// Both numbers count code points, not UTF-16 units, and must lie within the text, since nothing
// checks them here.
QString fromUcs4(const QVector<uint>& text, int from, int count) {
    return QString::fromUcs4(text.constData() + from, count);
}

}  // namespace

FormRenderer::FormRenderer(forms::Form& form, QWidget* root)
    : QObject(root), form_(&form), owner_(form.weak_from_this()), root_(root) {
    // A form that no shared_ptr owns gives an empty weak reference, which looks expired from the
    // start. shared_ remembers the difference, so that attached() does not take such a form for a
    // destroyed one.
    shared_ = !owner_.expired();
    root->setObjectName(qs(form.name()));
    root->setFixedSize(form.width(), form.height());

    for (const auto& control : form.controls()) {
        widgets_[control.get()] = createWidget(*control);
    }
    // Containers first exist, then the controls move into them (a frame may come after its
    // contents in the tab order).
    for (const auto& control : form.controls()) {
        // setParent hides a widget and moves it to the parent's origin, so this has to come before
        // applyAll, which sets geometry and visibility.
        if (QWidget* parent = containerWidget(*control)) {
            widgets_[control.get()]->setParent(parent);
        }
    }
    QWidget* previous = nullptr;
    for (const auto& control : form.controls()) {
        QWidget* widget = widgets_[control.get()];
        applyAll(*control);
        connectWidget(*control, widget);
        // Only widgets that can take the focus are chained: with a label between two text boxes,
        // the second box follows the first directly.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    root->installEventFilter(this);
    // Set last, once every control has its widget. The lambda holds a bare pointer to this
    // renderer, which is why detach has to take the observer away again.
    form.setObserver([this](Control* control, Property what) { observe(control, what); });
}

FormRenderer::~FormRenderer() {
    detach();
}

void FormRenderer::detach() {
    if (form_ == nullptr) {
        return;
    }
    // form_ still holds the old address when a shared form has been destroyed, so it may be used
    // only while owner_ is alive. An unshared form cannot be tested this way: its owner must keep
    // it until the renderer is detached.
    if (!shared_ || !owner_.expired()) {
        form_->setObserver(nullptr);
    }
    form_ = nullptr;
}

// For an unshared form this tells only whether detach has run.
bool FormRenderer::attached() const {
    return form_ != nullptr && (!shared_ || !owner_.expired());
}

QWidget* FormRenderer::widget(std::string_view controlName) const {
    for (const auto& [control, widget] : widgets_) {
        if (control->name() == controlName) {
            return widget;
        }
    }
    return nullptr;
}

// Every widget starts as a child of the root and moves to its container later. Traits such as the
// combo style, the read-only flag and the length limit are read here once, as apply has no case
// for them; they must be set before the renderer is built.
QWidget* FormRenderer::createWidget(Control& control) {
    QWidget* widget = nullptr;
    switch (control.kind()) {
        case ControlKind::CommandButton: {
            auto* button = new QPushButton(root_);
            // In a dialog an auto-default button becomes the default one when it gets the focus.
            // Which button takes Enter is settled by buttonForKey instead.
            button->setAutoDefault(false);
            button->setDefault(control.isDefault());
            widget = button;
            break;
        }
        case ControlKind::Label:
        case ControlKind::Picture: {
            auto* label = new QLabel(root_);
            // Without this a caption that looks like markup, such as "<b>", would be rendered
            // instead of shown as written.
            label->setTextFormat(Qt::PlainText);
            if (control.kind() == ControlKind::Label) {
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            } else {
                label->setAlignment(Qt::AlignCenter);
            }
            widget = label;
            break;
        }
        case ControlKind::Frame:
            // A frame of 392 by 2 has a smaller side of 2, within the limit of 8, and is wider
            // than high, so it becomes a horizontal line. The choice is made once, from the
            // caption and size at creation.
            if (control.caption().empty() &&
                std::min(control.rect().width, control.rect().height) <= 8) {
                // A thin frame without caption is a divider: draw it as a line.
                auto* line = new QFrame(root_);
                line->setFrameShape(control.rect().width >= control.rect().height ? QFrame::HLine
                                                                                  : QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                widget = line;
            } else {
                widget = new QGroupBox(root_);
            }
            break;
        case ControlKind::TextBox: {
            auto* edit = new QLineEdit(root_);
            edit->setReadOnly(control.locked());
            // A box with key filters keeps its own limit (textEdited): the widget's would cut
            // pasted text before the filters have taken out what they refuse.
            if (control.maxLength() > 0 && !control.onKeyDown && !control.onKeyPress) {
                edit->setMaxLength(control.maxLength());
            }
            widget = edit;
            break;
        }
        case ControlKind::ListBox:
        case ControlKind::DirListBox: {
            auto* list = new QListWidget(root_);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            // Long rows (the progress log's lines) scroll sideways instead of being cut.
            list->setTextElideMode(Qt::ElideNone);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // A directory list keeps single selection whatever its selectionMode says.
            if (control.kind() == ControlKind::ListBox) {
                switch (control.selectionMode()) {
                    case forms::SelectionMode::Single:
                        break;
                    case forms::SelectionMode::Multi:
                        list->setSelectionMode(QAbstractItemView::MultiSelection);
                        break;
                    case forms::SelectionMode::Extended:
                        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
                        break;
                }
            }
            list->setUniformItemSizes(true);
            widget = list;
            break;
        }
        case ControlKind::ComboBox:
        case ControlKind::DriveListBox: {
            auto* combo = new QComboBox(root_);
            const bool editable = control.kind() == ControlKind::ComboBox &&
                                  control.comboStyle() == forms::ComboStyle::DropDownCombo;
            combo->setEditable(editable);
            if (editable) {
                // Otherwise Enter in the edit field could add the typed text as a row, and the
                // widget's rows would no longer match the control's items.
                combo->setInsertPolicy(QComboBox::NoInsert);
            }
            widget = combo;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(root_);
            break;
        case ControlKind::OptionButton: {
            // The model clears the other options of the group itself; Qt's own exclusivity
            // could not show a group with none set.
            auto* option = new QRadioButton(root_);
            option->setAutoExclusive(false);
            widget = option;
            break;
        }
        case ControlKind::MultiPage: {
            auto* stack = new QStackedWidget(root_);
            auto& pages = pages_[stack];
            // At least one page is made even for a page count of 0, so containerWidget has a page
            // to fall back on.
            for (int i = 0; i < std::max(1, control.pageCount()); ++i) {
                auto* page = new QWidget(stack);
                page->setObjectName(qs(control.name() + "Page" + std::to_string(i)));
                stack->addWidget(page);
                pages[i] = page;
            }
            widget = stack;
            break;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(root_);
            // The bar works in thousandths; apply scales the control's own range to them.
            bar->setRange(0, 1000);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
    }
    widget->setObjectName(qs(control.name()));
    return widget;
}

QWidget* FormRenderer::containerWidget(const Control& control) const {
    if (control.container().empty()) {
        return nullptr;
    }
    const Control* container = form_->find(control.container());
    // A container name that the form does not know is treated like no container: the control stays
    // on the root.
    if (container == nullptr) {
        return nullptr;
    }
    QWidget* widget = widgets_.at(container);
    auto pages = pages_.find(widget);
    if (pages == pages_.end()) {
        return widget;
    }
    // A page of -1, the default of Form::add, becomes page 0. A number past the last page falls
    // back to a page that exists rather than leaving the control without a parent.
    auto page = pages->second.find(std::max(0, control.containerPage()));
    return page == pages->second.end() ? pages->second.begin()->second : page->second;
}

void FormRenderer::connectWidget(Control& control, QWidget* widget) {
    Control* c = &control;
    widget->installEventFilter(this);
    watched_[widget] = c;
    switch (control.kind()) {
        case ControlKind::CommandButton:
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                    [this, c] { userAction(*c, [c] { c->userClick(); }); });
            break;
        case ControlKind::TextBox: {
            auto* edit = static_cast<QLineEdit*>(widget);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, c, edit](const QString& text) { textEdited(*c, edit, text); });
            break;
        }
        case ControlKind::ComboBox:
        case ControlKind::DriveListBox: {
            auto* combo = static_cast<QComboBox*>(widget);
            connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                    [this, c](int row) { userAction(*c, [c, row] { c->userSelectRow(row); }); });
            if (combo->lineEdit() != nullptr) {
                connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                        [this, c](const QString& text) {
                            userAction(*c, [c, text] { c->userSetText(utf8(text)); });
                        });
            }
            break;
        }
        case ControlKind::ListBox:
        case ControlKind::DirListBox: {
            QWidget* viewport = static_cast<QListWidget*>(widget)->viewport();
            viewport->installEventFilter(this);
            watched_[viewport] = c;
            break;
        }
        default:
            break;
    }
}

// Runs at start and again after each user action, so every step must be harmless when repeated.
// List comes before Text because refilling a combo box clears its edit field. Selection needs no
// entry of its own, as applyList ends with it, and Visible comes last so that a control appears
// with its state complete.
void FormRenderer::applyAll(Control& control) {
    for (Property what :
         {Property::Geometry, Property::Caption, Property::ToolTip, Property::Font,
          Property::BackColor, Property::List, Property::Text, Property::Value, Property::Range,
          Property::Picture, Property::Enabled, Property::Visible}) {
        apply(control, what);
    }
}

void FormRenderer::observe(Control* control, Property what) {
    if (!attached()) {
        return;
    }
    // A null control means the form itself. Caption and visibility belong to whatever frames the
    // root, so they are passed on through callbacks; only the size is applied here.
    if (control == nullptr) {
        switch (what) {
            case Property::Caption:
                if (onFormCaption) {
                    onFormCaption();
                }
                break;
            case Property::Visible:
                if (onFormVisibility) {
                    onFormVisibility();
                }
                break;
            case Property::Geometry:
                if (root_) {
                    root_->setFixedSize(form_->width(), form_->height());
                }
                break;
            default:
                break;
        }
        return;
    }
    apply(*control, what);
}

void FormRenderer::apply(Control& control, Property what) {
    auto found = widgets_.find(&control);
    // Widgets are made in the constructor only, so a control added to the form afterwards has none
    // and its changes are passed over.
    if (found == widgets_.end()) {
        return;
    }
    QWidget* widget = found->second;
    // Keeps the writes below from coming back as if the user had made them.
    const QSignalBlocker blocker(widget);
    const ControlKind kind = control.kind();
    switch (what) {
        case Property::Enabled:
            widget->setEnabled(control.enabled());
            break;
        case Property::Visible:
            widget->setVisible(control.visible());
            break;
        case Property::Geometry: {
            const auto& r = control.rect();
            widget->setGeometry(r.left, r.top, r.width, r.height);
            // The pixmap was scaled to the old rectangle, so it is loaded and fitted again.
            if (kind == ControlKind::Picture) {
                applyPicture(control, widget);
            }
            break;
        }
        case Property::ToolTip:
            widget->setToolTip(qs(control.toolTip()));
            break;
        case Property::Font: {
            QFont font = widget->font();
            if (!control.fontName().empty()) {
                font.setFamily(qs(control.fontName()));
                widget->setFont(font);
            }
            break;
        }
        case Property::BackColor:
            applyBackColor(control, widget);
            break;
        case Property::Caption:
            switch (kind) {
                case ControlKind::CommandButton:
                case ControlKind::CheckBox:
                case ControlKind::OptionButton:
                    static_cast<QAbstractButton*>(widget)->setText(qs(control.caption()));
                    break;
                case ControlKind::Label:
                    static_cast<QLabel*>(widget)->setText(qs(control.caption()));
                    break;
                case ControlKind::Frame:
                    // The cast gives null for a frame drawn as a divider line, which has no title
                    // to set.
                    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
                        box->setTitle(qs(control.caption()));
                    }
                    break;
                case ControlKind::Picture:
                    applyPicture(control, widget);
                    break;
                default:
                    break;
            }
            break;
        case Property::Text:
            if (kind == ControlKind::TextBox) {
                auto* edit = static_cast<QLineEdit*>(widget);
                const QString text = qs(control.text());
                // setText moves the cursor to the end. As applyAll runs after each keystroke,
                // writing equal text would throw the cursor out of the middle of a word while the
                // user types.
                if (edit->text() != text) {
                    edit->setText(text);
                }
            } else if (kind == ControlKind::ComboBox) {
                auto* combo = static_cast<QComboBox*>(widget);
                if (combo->isEditable()) {
                    const QString text = qs(control.text());
                    if (combo->currentText() != text) {
                        combo->setEditText(text);
                    }
                } else {
                    // Without an edit field the text shown is that of the chosen row, so the
                    // selection is applied instead.
                    applySelection(control, widget);
                }
            }
            break;
        case Property::List:
        case Property::Path:
            if (isList(kind) || isCombo(kind)) {
                applyList(control, widget);
            }
            break;
        case Property::Selection:
            if (isList(kind) || isCombo(kind)) {
                applySelection(control, widget);
            }
            break;
        case Property::Value:
            if (kind == ControlKind::CheckBox || kind == ControlKind::OptionButton) {
                static_cast<QAbstractButton*>(widget)->setChecked(control.value());
            } else if (kind == ControlKind::MultiPage) {
                auto* stack = static_cast<QStackedWidget*>(widget);
                // A page number outside the stack leaves the present page showing.
                if (control.page() >= 0 && control.page() < stack->count()) {
                    stack->setCurrentIndex(control.page());
                }
            }
            break;
        case Property::Range:
            if (kind == ControlKind::ProgressBar) {
                auto* bar = static_cast<QProgressBar*>(widget);
                // For a range of 0 to 200 and a progress of 50 the part is 0.25 and the bar stands
                // at 250. An empty or reversed range gives 0, which also avoids dividing by zero,
                // and progress outside the range is held at the nearer end.
                const float span = control.maximum() - control.minimum();
                float part = span > 0 ? (control.progress() - control.minimum()) / span : 0.0f;
                part = std::clamp(part, 0.0f, 1.0f);
                bar->setValue(static_cast<int>(std::lround(part * 1000.0f)));
            }
            break;
        case Property::Picture:
            if (kind == ControlKind::Picture) {
                applyPicture(control, widget);
            }
            break;
    }
}

void FormRenderer::applyList(Control& control, QWidget* widget) {
    if (isList(control.kind())) {
        auto* list = static_cast<QListWidget*>(widget);
        // The selection model is an object of its own, so the blocker that apply put on the widget
        // does not silence it.
        const QSignalBlocker modelBlocker(list->selectionModel());
        list->clear();
        const QIcon folder = list->style()->standardIcon(QStyle::SP_DirIcon);
        for (const auto& item : control.items()) {
            auto* row = new QListWidgetItem(qs(item), list);
            if (control.kind() == ControlKind::DirListBox) {
                row->setIcon(folder);
            }
        }
    } else {
        auto* combo = static_cast<QComboBox*>(widget);
        combo->clear();
        for (const auto& item : control.items()) {
            combo->addItem(qs(item));
        }
    }
    // Clearing the rows has lost the selection, so it has to be taken from the model again.
    applySelection(control, widget);
}

void FormRenderer::applySelection(Control& control, QWidget* widget) {
    const int index = control.listIndex();
    if (isList(control.kind())) {
        auto* list = static_cast<QListWidget*>(widget);
        const QSignalBlocker modelBlocker(list->selectionModel());
        // With multiple selection each row has its own flag in the model, and listIndex gives just
        // the current row. With single selection listIndex alone decides what is marked.
        const bool multi = control.kind() == ControlKind::ListBox &&
                           control.selectionMode() != forms::SelectionMode::Single;
        if (multi) {
            for (int i = 0; i < list->count(); ++i) {
                list->item(i)->setSelected(control.selected(i));
            }
        } else {
            list->clearSelection();
            if (index >= 0 && index < list->count()) {
                list->item(index)->setSelected(true);
            }
        }
        if (index >= 0 && index < list->count()) {
            // NoUpdate moves the current row without touching the marks set above; other selection
            // flags could change them.
            list->selectionModel()->setCurrentIndex(list->model()->index(index, 0),
                                                    QItemSelectionModel::NoUpdate);
            list->scrollToItem(list->item(index));
        } else {
            list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return;
    }
    auto* combo = static_cast<QComboBox*>(widget);
    if (control.kind() == ControlKind::DriveListBox) {
        // A drive list is matched by the drive's text, not by listIndex. When no row has that text
        // findText gives -1, and the box shows no choice.
        combo->setCurrentIndex(combo->findText(qs(control.drive()), Qt::MatchExactly));
        return;
    }
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    // Setting the row also changes the edit field, and typed text need not equal any row, so the
    // model's text is put back last.
    if (combo->isEditable()) {
        const QString text = qs(control.text());
        if (combo->currentText() != text) {
            combo->setEditText(text);
        }
    }
}

void FormRenderer::applyBackColor(Control& control, QWidget* widget) {
    const auto color = control.backColor();
    if (!color) {
        // A default palette drops the widget's own colours, so that it takes its surroundings'
        // colours again.
        widget->setPalette(QPalette());
        widget->setAutoFillBackground(false);
        return;
    }
    const QColor qcolor(color->red(), color->green(), color->blue());
    QPalette palette = widget->palette();
    // Every colour group: the swatches of the style dialog are disabled text boxes and must
    // still show their colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Which role paints the background depends on the widget: text boxes and lists use Base,
        // labels and most others Window. Setting both serves every kind.
        palette.setColor(group, QPalette::Base, qcolor);
        palette.setColor(group, QPalette::Window, qcolor);
    }
    widget->setPalette(palette);
    const ControlKind kind = control.kind();
    // These kinds do not fill their own background, so the colour would not show without it.
    widget->setAutoFillBackground(kind == ControlKind::Label || kind == ControlKind::Picture ||
                                  kind == ControlKind::CheckBox ||
                                  kind == ControlKind::OptionButton || kind == ControlKind::Frame);
}

void FormRenderer::applyPicture(Control& control, QWidget* widget) {
    auto* label = static_cast<QLabel*>(widget);
    QPixmap pixmap;
    if (!control.picture().empty()) {
        pixmap.load(qs(control.picture()));
    }
    // An empty path and a file that cannot be loaded end the same way: the caption stands in for
    // the picture.
    if (pixmap.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(qs(control.caption()));
        return;
    }
    const QSize box(control.rect().width, control.rect().height);
    // Pictures are only ever made smaller. One of 200 by 100 in a box of 100 by 100 becomes 100 by
    // 50, while a smaller one keeps its size and is centred by the label.
    if (box.isValid() && (pixmap.width() > box.width() || pixmap.height() > box.height())) {
        pixmap = pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    label->setPixmap(pixmap);
}

void FormRenderer::userAction(Control& control, const std::function<void()>& action) {
    if (!attached()) {
        return;
    }
    // Keeps the form alive through the action and the re-sync even if a handler unloads it.
    std::shared_ptr<forms::Form> keep = shared_ ? owner_.lock() : nullptr;
    runHandlers(action);
    // Needed even when the model changed nothing: Qt has already altered the widget, for example
    // ticked the check box, and a model that refused the change must be shown again. The test is
    // repeated because the action may have detached the renderer.
    if (attached()) {
        applyAll(control);
    }
}

void FormRenderer::runHandlers(const std::function<void()>& action) {
    // A count rather than a flag, because actions can nest, for instance when a handler runs an
    // event loop of its own.
    ++busy_;
    // Lowers the count on every way out. It refers to a member, so the renderer must outlive the
    // handler that it runs.
    struct Done {
        int& busy;
        ~Done() { --busy; }
    } done{busy_};
    // An exception must not unwind through Qt's event handling.
    try {
        action();
    } catch (const std::exception& error) {
        qWarning("Quarvel: %s", error.what());
    } catch (...) {
        qWarning("Quarvel: a handler failed");
    }
}

// Returning true keeps the event from the widget; false lets Qt handle it as usual.
bool FormRenderer::eventFilter(QObject* watched, QEvent* event) {
    if (!attached()) {
        return false;
    }
    if (watched == root_.data() && event->type() == QEvent::KeyPress) {
        return rootKey(event);
    }
    auto found = watched_.find(watched);
    if (found == watched_.end()) {
        return false;
    }
    // Done before the event is handled, so that text arriving by paste, drop or input method is
    // not taken for the edit of an earlier key and let past the filters.
    if (keyEdit_.widget == watched && endsKeyEdit(event->type())) {
        keyEdit_ = {};
    }
    Control& control = *found->second;
    QWidget* widget = widgets_.at(&control);
    if (watched != widget) {
        return listMouseEvent(control, widget, event);  // a list's viewport
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            return filterKeyEvent(control, widget, event);
        case QEvent::MouseButtonRelease:
            // Labels and pictures have no clicked signal, so the release of the left button stands
            // for the click.
            if ((control.kind() == ControlKind::Label || control.kind() == ControlKind::Picture) &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                userAction(control, [&control] { control.userClick(); });
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (control.kind() == ControlKind::Label || control.kind() == ControlKind::Picture) {
                userAction(control, [&control] { control.userDoubleClick(); });
            }
            return false;
        default:
            return false;
    }
}

// The order decides who gets a key: Tab goes to Qt, then the default or cancel button is tried,
// then the control's filters, then list navigation. What is left goes to the widget itself.
bool FormRenderer::filterKeyEvent(Control& control, QWidget* widget, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        return false;  // moves the focus; no control sees it
    }
    int code = virtualKeyCode(key->key(), key->modifiers());
    const int shift = shiftState(key->modifiers());
    if (Control* button = form_->buttonForKey(&control, code)) {
        // The default and cancel buttons take Enter and Escape before any key filter.
        userAction(*button, [button] { button->userClick(); });
        return true;
    }
    const int typed = typedCharacter(*key);
    int ch = typed;
    // Without filters no mark is left in keyEdit_, and textEdited does not look at it then.
    if (control.onKeyDown || control.onKeyPress) {
        if (!attached()) {
            return false;
        }
        std::shared_ptr<forms::Form> keep = shared_ ? owner_.lock() : nullptr;
        // Starts as false, so a filter that throws, which runHandlers only logs, counts as a
        // refusal and the key is dropped.
        bool passed = false;
        runHandlers([&] { passed = control.filterKey(code, shift, ch); });
        // The filter may have led to a detach. The key is then reported as handled, so that the
        // widget does nothing more with it.
        if (!attached()) {
            return true;
        }
        if (!passed) {
            return true;
        }
        // A key-press filter that replaced the character: type the new one instead.
        if (ch != typed && ch >= 32) {
            // If a filter turns "a" into "A", Qt would still insert the "a" of its event. The new
            // character is therefore inserted here and the event swallowed. An editable combo box
            // is typed into through its inner line edit.
            QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
            if (edit == nullptr) {
                if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                    edit = combo->lineEdit();
                }
            }
            if (edit != nullptr && !edit->isReadOnly()) {
                const auto replaced = static_cast<uint>(ch);
                // Must be set before the insert, which calls textEdited before it returns; without
                // the mark the new character would go through the filters a second time.
                keyEdit_ = {widget, replaced};
                edit->insert(QString::fromUcs4(&replaced, 1));  // reaches the model (textEdited)
                return true;
            }
        }
        // The edit that this key makes next has passed the filters.
        keyEdit_ = {widget, static_cast<uint>(ch)};
    }
    if (isList(control.kind())) {
        return listKey(control, widget, code, shift);
    }
    return false;
}

// Works out the target row itself and hands it to the model, because the widget's own navigation
// would change the selection without asking. Keys it does not know return false and go on to the
// widget.
bool FormRenderer::listKey(Control& control, QWidget* widget, int keyCode, int shift) {
    auto* list = static_cast<QListWidget*>(widget);
    const int count = list->count();
    if (count == 0) {
        return false;
    }
    const bool multi = control.kind() == ControlKind::ListBox &&
                       control.selectionMode() == forms::SelectionMode::Multi;
    // In Multi mode the focus row moves without the model, so only the widget knows it. The other
    // modes follow listIndex, which may be -1.
    const int current = multi ? list->currentRow() : control.listIndex();
    // One row less than fits, so a row of context stays in view: a height of 200 with rows of 18
    // fits 11 and gives a step of 10. The inner max avoids dividing by zero or a negative hint,
    // and the outer one keeps the step at 1 or more in a very low list.
    const int page =
        std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)) - 1);
    int target = -1;
    switch (keyCode) {
        case forms::KeyCode::Up:
            target = std::max(0, current - 1);
            break;
        case forms::KeyCode::Down:
            // With no row chosen, current is -1 and Down leads to row 0.
            target = std::min(count - 1, current + 1);
            break;
        case 33:  // Page Up
            target = std::max(0, current - page);
            break;
        case 34:  // Page Down
            // Counting from row 0 when nothing is chosen makes the first step a whole page instead
            // of one row less.
            target = std::min(count - 1, std::max(0, current) + page);
            break;
        case 36:  // Home
            target = 0;
            break;
        case 35:  // End
            target = count - 1;
            break;
        case forms::KeyCode::Space:
            if (multi && current >= 0) {
                userAction(control, [&control, current] { control.userSelectRow(current); });
                return true;
            }
            return false;
        default:
            return false;
    }
    if (multi) {
        // A multiple-selection list moves its focus row only; Space toggles it.
        list->setCurrentRow(target, QItemSelectionModel::NoUpdate);
        return true;
    }
    // Up on the first row has that row as its target again, so no handler runs for it, yet the key
    // still counts as handled.
    if (target != control.listIndex()) {
        userAction(control, [&control, target, shift] {
            // Only the Shift bit is passed on; Ctrl with an arrow key moves the selection like the
            // arrow alone.
            control.userSelectRow(target, shift & forms::ShiftState::Shift);
        });
    }
    return true;
}

bool FormRenderer::listMouseEvent(Control& control, QWidget* widget, QEvent* event) {
    auto* list = static_cast<QListWidget*>(widget);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Comes before the row is chosen, so a handler run by that choice already finds the
            // focus on the list.
            list->setFocus(Qt::MouseFocusReason);
            if (mouse->button() == Qt::LeftButton) {
                // The event belongs to the viewport, and indexAt expects viewport coordinates, so
                // the position fits as it is. Below the last row the index is invalid and its row
                // is -1, which leaves the selection alone.
                const int row = list->indexAt(mouse->pos()).row();
                if (row >= 0) {
                    // Unlike listKey this passes all the modifiers, so the model can tell a Ctrl
                    // click from a Shift click.
                    const int shift = shiftState(mouse->modifiers());
                    userAction(control,
                               [&control, row, shift] { control.userSelectRow(row, shift); });
                }
            }
            return true;  // the model decides the selection, not the widget
        }
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const int row = list->indexAt(mouse->pos()).row();
                if (row >= 0) {
                    userAction(control, [&control, row] { control.userDoubleClickRow(row); });
                }
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Reported for every button and also where there is no row, with the position in
            // viewport coordinates.
            const int button = mouseButton(mouse->button());
            const int shift = shiftState(mouse->modifiers());
            const auto x = static_cast<float>(mouse->pos().x());
            const auto y = static_cast<float>(mouse->pos().y());
            userAction(control, [&control, button, shift, x, y] {
                control.userMouseUp(button, shift, x, y);
            });
            return true;
        }
        case QEvent::MouseMove:
            // No drag selection: every change of selection goes through a click.
            return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        default:
            return false;
    }
}

bool FormRenderer::rootKey(QEvent* event) {
    // A key that reached the window itself: no control has the focus, or one that passed
    // the key on.
    auto* key = static_cast<QKeyEvent*>(event);
    // The focus can be nowhere or on a widget that is not watched. Both count as no focused
    // control, which leaves the choice to the default or cancel button.
    auto focused = watched_.find(root_->focusWidget());
    Control* target = form_->buttonForKey(focused == watched_.end() ? nullptr : focused->second,
                                          virtualKeyCode(key->key(), key->modifiers()));
    if (target == nullptr) {
        return false;
    }
    userAction(*target, [target] { target->userClick(); });
    return true;
}

void FormRenderer::textEdited(Control& control, QLineEdit* edit, const QString& text) {
    const KeyEdit key = std::exchange(keyEdit_, {});
    if (!control.onKeyDown && !control.onKeyPress) {
        userAction(control, [&control, t = utf8(text)] { control.userSetText(t); });
        return;
    }
    // The part of the text that this edit replaced: what lies between the unchanged start
    // and the unchanged end.
    const QVector<uint> before = qs(control.text()).toUcs4();
    const QVector<uint> after = text.toUcs4();
    int start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start]) {
        ++start;
    }
    int end = 0;
    while (end < before.size() - start && end < after.size() - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end]) {
        ++end;
    }
    const QString inserted = fromUcs4(after, start, after.size() - start - end);
    QString accepted = inserted;
    bool refused = false;
    // A key's own character or removal has passed the filters already.
    const bool byItsKey =
        key.widget == edit && (inserted.isEmpty() || inserted == QString::fromUcs4(&key.ch, 1));
    if (!byItsKey && inserted.isEmpty()) {
        // A removal without a key (the context menu's Cut or Delete) is the Delete key's.
        int code = forms::KeyCode::Delete;
        int ch = 0;
        runHandlers([&] { refused = !control.filterKey(code, 0, ch); });
    } else if (!byItsKey) {
        // Text without a key of its own (an input method, a paste, a drop, an undo): typed
        // character by character.
        runHandlers([&] { accepted = qs(control.filterTyped(inserted.toStdString())); });
        refused = accepted.isEmpty();
    }
    if (control.maxLength() > 0 && !refused) {
        const int room = std::max(0, control.maxLength() - start - end);
        const QVector<uint> points = accepted.toUcs4();
        if (points.size() > room) {
            accepted = fromUcs4(points, 0, room);
            refused = accepted.isEmpty();  // a full box takes no further character
        }
    }
    if (!attached()) {
        return;
    }
    const QString head = fromUcs4(before, 0, start);
    if (refused) {
        edit->setText(qs(control.text()));
        edit->setCursorPosition(head.size());
        return;
    }
    const QString result = head + accepted + fromUcs4(before, before.size() - end, end);
    userAction(control, [&control, r = result.toStdString()] { control.userSetText(r); });
    if (attached() && result != text) {
        edit->setCursorPosition(head.size() + accepted.size());
    }
}

}  // namespace qv::qtui
