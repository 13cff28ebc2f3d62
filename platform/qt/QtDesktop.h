#pragma once

// The desktop services over Qt 5 Widgets: forms become real windows (owned by the host's
// main window when there is one), message boxes, the colour and file choosers and program
// starts are Qt's.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/DesktopServices.h"
#include "platform/qt/FormRenderer.h"

namespace qv::qtui {

// The original's filter "Name (*.x)|*.x|Other (*.y;*.z)|*.y;*.z" in Qt's form
// "Name (*.x);;Other (*.y *.z)".
QString toQtFileFilter(const std::string& filter);

// The host's main window (the application's top-level QMainWindow), nullptr when none.
QWidget* hostMainWindow();

// A top-level window that shows one form. Its title-bar close runs onClose instead of
// closing; the owner decides what a close means.
class FormWindow : public QWidget {
public:
    FormWindow(forms::Form& form, QWidget* owner);
    FormRenderer& renderer() const { return *renderer_; }
    std::function<void()> onClose;
    // Shows the window, centred over its owner the first time.
    void showCentred();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FormRenderer* renderer_;
    bool placed_ = false;
};

class QtDesktop : public desktop::DesktopServices {
public:
    QtDesktop();
    ~QtDesktop() override;

    std::unique_ptr<desktop::ModelessFrame> createFrame(forms::Form& form) override;
    void showModal(forms::Form& form) override;
    desktop::MessageResult messageBox(const std::string& text, desktop::MessageButtons buttons,
                                      const std::string& title) override;
    std::optional<Rgb> chooseColor(Rgb initial) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& fileName) override;
    bool startProgram(const std::vector<std::string>& arguments) override;
    void refresh(forms::Form& form) override;

    // The window that hosts the form now (frame or modal), nullptr when there is none.
    FormWindow* windowOf(const forms::Form& form) const;

    // The windows open now, for the self-test.
    struct Registry {
        std::vector<std::pair<const forms::Form*, QPointer<FormWindow>>> windows;
        void add(const forms::Form* form, FormWindow* window);
        void remove(const FormWindow* window);
    };

private:
    class Frame;
    std::shared_ptr<Registry> registry_;
};

}  // namespace qv::qtui
