/*
 * Shows forms as Qt dialog windows, modeless or modal, and answers requests for message boxes,
 * colour and file choices and program starts with Qt's own facilities. Each window holds a
 * FormRenderer; the title bar's close only calls onClose, and a change of the form's visibility
 * comes back through the renderer's callback, which updates a modeless frame or ends a modal loop.
 * The desktop and its frames share one registry of windows, from which refresh finds the window of
 * a form. Teardown has a fixed order: leave the registry, detach the renderer, clear onClose, and
 * only then hide and delete the window.
 */
#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace qv::qtui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The window that a dialog box opened now belongs to: the active one of ours or QGIS's.
QWidget* dialogParent() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    return hostMainWindow();
}

}  // namespace

// Turns a filter of name|patterns pairs into Qt's form: "Text (*.txt)|*.txt;*.csv|All|*.*" becomes
// "Text (*.txt *.csv);;All (*.*)". An empty filter gives an empty string.
QString toQtFileFilter(const std::string& filter) {
    const QStringList parts = qs(filter).split('|');
    QStringList entries;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Steps over pairs. The second half of the condition admits a last name that has no patterns
    // part, but not the empty part that a closing '|' leaves behind.
    for (int i = 0; i + 1 < parts.size() || (i < parts.size() && !parts[i].isEmpty()); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        // Without patterns the name goes in unchanged, so parentheses it already carries still
        // serve Qt as the pattern list.
        if (patterns.isEmpty()) {
            if (!name.isEmpty()) {
                entries << name;
            }
            continue;
        }
        // Qt reads the patterns from the last parentheses of the name: show them once.
        name.remove(trailingPatterns);
        QStringList list = patterns.split(';', Qt::SkipEmptyParts);
        for (auto& p : list) {
            p = p.trimmed();
        }
        entries << (name.isEmpty() ? list.join(' ') : name + " (" + list.join(' ') + ")");
    }
    return entries.join(QStringLiteral(";;"));
}

// Prefers the first visible main window and falls back to the first hidden one; null when the
// application has none, so the result may be used only as an optional parent.
QWidget* hostMainWindow() {
    QWidget* fallback = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(widget)) {
            if (main->isVisible()) {
                return main;
            }
            if (fallback == nullptr) {
                fallback = main;
            }
        }
    }
    return fallback;
}

// --- FormWindow -----------------------------------------------------------------------------

FormWindow::FormWindow(forms::Form& form, QWidget* owner) : QWidget(owner, Qt::Dialog) {
    // Closing this window must not count as closing the application's last window, which would
    // make Qt quit the host.
    setAttribute(Qt::WA_QuitOnClose, false);
    renderer_ = new FormRenderer(form, this);  // a child: goes with the window
}

// Centres the window only the first time, so a later show keeps the place the user moved it to. An
// owner that is hidden gives no useful position, so the primary screen's available area is used
// then.
void FormWindow::showCentred() {
    if (!placed_) {
        placed_ = true;
        QRect area;
        if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
            area = owner->frameGeometry();
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            area = screen->availableGeometry();
        }
        if (area.isValid()) {
            // Subtracting the window's own centre gives its top left corner: an area of 1000x800
            // at 0,0 has its centre at 499,399, a 300x200 window at 149,99, so the window moves to
            // 350,300.
            move(area.center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from hiding the window itself; whether it goes is up to onClose.
    event->ignore();
    if (onClose) {
        onClose();
    }
}

// --- Registry -------------------------------------------------------------------------------

void QtDesktop::Registry::add(const forms::Form* form, FormWindow* window) {
    windows.emplace_back(form, window);
}

void QtDesktop::Registry::remove(const FormWindow* window) {
    std::erase_if(windows, [window](const auto& entry) {
        // Entries whose window Qt has already deleted are swept out on the same pass.
        return entry.second.isNull() || entry.second.data() == window;
    });
}

// --- Frame ----------------------------------------------------------------------------------

// The modeless host window: shows the form while the frame is visible and the form is
// visible. The title bar's close only hides the frame; the dialog keeps it.
class QtDesktop::Frame : public desktop::ModelessFrame {
public:
    Frame(forms::Form& form, std::shared_ptr<Registry> registry)
        : form_(form), registry_(std::move(registry)) {
        auto* window = new FormWindow(form, hostMainWindow());
        window->setFixedSize(form.width(), form.height());
        window->renderer().onFormVisibility = [this] { update(); };
        window->onClose = [this] {
            visible_ = false;
            update();
        };
        registry_->add(&form, window);
        window_ = window;
    }

    ~Frame() override {
        // Null when the host's main window was destroyed first and deleted this window as its
        // child; nothing is left to take down then.
        if (FormWindow* window = window_.data()) {
            registry_->remove(window);
            const bool busy = window->renderer().busy();
            // Both callbacks capture this frame, so they are cut off before hide or a deferred
            // delete can run anything that reaches it.
            window->renderer().detach();
            window->onClose = nullptr;
            if (QCoreApplication::instance() == nullptr) {
                // The process-wide context ends at exit, after the application: a widget
                // cannot be destroyed any more then, and the process takes it with it.
                return;
            }
            window->hide();
            if (busy) {
                // Inside one of its own events: Qt deletes it once that event returns.
                window->deleteLater();
            } else {
                // Now: the library that owns the window's code may be unloaded next.
                delete window;
            }
        }
    }

    forms::Form& form() const override { return form_; }
    std::string caption() const override { return caption_; }
    void setCaption(const std::string& caption) override {
        caption_ = caption;
        if (FormWindow* window = window_.data()) {
            window->setWindowTitle(qs(caption));
        }
    }
    bool visible() const override { return visible_; }
    void setVisible(bool visible) override {
        // Set before Show, because Show can call update through onFormVisibility, and update needs
        // both flags. Hiding changes only this flag; the form itself stays visible in the model.
        visible_ = visible;
        if (visible) {
            form_.Show();
        }
        update();
    }

private:
    void update() {
        FormWindow* window = window_.data();
        if (window == nullptr) {
            return;  // the host's main window went and took ours with it
        }
        if (visible_ && form_.visible()) {
            window->showCentred();
        } else if (window->isVisible()) {
            window->hide();
        }
    }

    forms::Form& form_;
    std::shared_ptr<Registry> registry_;
    QPointer<FormWindow> window_;
    std::string caption_;
    bool visible_ = false;
};

// --- QtDesktop ------------------------------------------------------------------------------

QtDesktop::QtDesktop() : registry_(std::make_shared<Registry>()) {}

QtDesktop::~QtDesktop() = default;

std::unique_ptr<desktop::ModelessFrame> QtDesktop::createFrame(forms::Form& form) {
    return std::make_unique<Frame>(form, registry_);
}

void QtDesktop::showModal(forms::Form& form) {
    // Holds a shared form until the function returns, even if a handler drops the last other
    // reference while the loop runs. It is empty for a form not owned by a shared_ptr, whose
    // caller must keep it alive.
    std::shared_ptr<forms::Form> keep = form.weak_from_this().lock();
    auto* window = new FormWindow(form, dialogParent());
    window->setWindowTitle(qs(form.caption()));
    window->setWindowModality(Qt::ApplicationModal);
    registry_->add(&form, window);

    QEventLoop loop;
    FormRenderer& renderer = window->renderer();
    renderer.onFormCaption = [window, &form] { window->setWindowTitle(qs(form.caption())); };
    renderer.onFormVisibility = [&loop, &form] {
        if (!form.visible()) {
            loop.quit();
        }
    };
    window->onClose = [&form] { form.Hide(); };

    form.Show();
    // A handler may hide the form again during Show. The quit sent then has no effect on a loop
    // that is not running yet, so entering it regardless would wait for a quit already spent.
    if (form.visible()) {
        window->showCentred();
        loop.exec(QEventLoop::DialogExec);
    }

    registry_->remove(window);
    const bool busy = renderer.busy();
    // The callbacks refer to the local loop and to the form, and a window left to deleteLater
    // outlives this call, so they must be out of reach before returning.
    renderer.detach();
    window->onClose = nullptr;
    window->hide();
    if (busy) {
        window->deleteLater();
    } else {
        delete window;
    }
}

desktop::MessageResult QtDesktop::messageBox(const std::string& text,
                                             desktop::MessageButtons buttons,
                                             const std::string& title) {
    QString body = qs(text);
    // The messages break lines with LF CR or CR LF; one line break each.
    body.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    // Replacing pair by pair keeps blank lines: CR LF CR LF first becomes CR LF LF, then LF LF,
    // still two breaks. A lone CR is converted last, when no pair is left to split.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace('\r', '\n');
    const bool question = buttons == desktop::MessageButtons::YesNo;
    QMessageBox box(QMessageBox::NoIcon, qs(title.empty() ? desktop::DefaultMessageTitle : title),
                    body, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    dialogParent());
    // Plain text shows characters such as '<' as they are instead of letting Qt detect markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("QuarvelMessageBox"));
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    if (!question) {
        return desktop::MessageResult::Ok;
    }
    // Anything but Yes, such as dismissing the box, counts as No.
    return answer == QMessageBox::Yes ? desktop::MessageResult::Yes : desktop::MessageResult::No;
}

std::optional<Rgb> QtDesktop::chooseColor(Rgb initial) {
    const QColor chosen = QColorDialog::getColor(
        QColor(initial.red(), initial.green(), initial.blue()), dialogParent());
    // Qt returns an invalid colour when the user cancels.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return Rgb::fromComponents(chosen.red(), chosen.green(), chosen.blue());
}

std::optional<std::string> QtDesktop::openFile(const std::string& title, const std::string& filter,
                                               const std::string& fileName) {
    const QString path = QFileDialog::getOpenFileName(dialogParent(), qs(title), qs(fileName),
                                                      toQtFileFilter(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

// The first argument is the program; the others are passed as a separate list, so spaces inside
// them need no quoting. The result tells only whether the program started, not how it ended.
bool QtDesktop::startProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        return false;
    }
    QStringList rest;
    for (auto it = arguments.begin() + 1; it != arguments.end(); ++it) {
        rest << qs(*it);
    }
    return QProcess::startDetached(qs(arguments.front()), rest);
}

void QtDesktop::refresh(forms::Form& form) {
    FormWindow* window = windowOf(form);
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    // Paints at once instead of queuing an update, since the caller does not return to the event
    // loop in between.
    window->repaint();
    // Paint and expose events only: the user cannot act while the export runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

FormWindow* QtDesktop::windowOf(const forms::Form& form) const {
    // Searches from the newest entry, so a form with several windows gives the one opened last
    // that still exists.
    for (auto it = registry_->windows.rbegin(); it != registry_->windows.rend(); ++it) {
        if (it->first == &form && !it->second.isNull()) {
            return it->second.data();
        }
    }
    return nullptr;
}

}  // namespace qv::qtui
