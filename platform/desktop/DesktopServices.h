#pragma once

// Desktop services: what the dialogs need from the windowing system. Two implementations:
// HeadlessDesktop (tests) and platform/qt's QtDesktop (real windows).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/host/Color.h"

namespace qv::desktop {

// The modeless host window around a form. The window shows the form while the frame is
// visible and the form is visible. Destroying the frame (releasing the last reference)
// closes the window.
class ModelessFrame {
public:
    virtual ~ModelessFrame() = default;
    virtual forms::Form& form() const = 0;
    virtual std::string caption() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual bool visible() const = 0;
    // Making the frame visible shows the form too (Form::Show).
    virtual void setVisible(bool visible) = 0;
};

enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    virtual std::unique_ptr<ModelessFrame> createFrame(forms::Form& form) = 0;
    // Shows the form modally (Form::Show) and returns when it is hidden or closed.
    virtual void showModal(forms::Form& form) = 0;
    // An empty title means the application's default title.
    virtual MessageResult messageBox(const std::string& text, MessageButtons buttons,
                                     const std::string& title) = 0;
    // nullopt: cancelled.
    virtual std::optional<Rgb> chooseColor(Rgb initial) = 0;
    // filter in the original's form "Name (*.x)|*.x|Other (*.y)|*.y"; nullopt: cancelled.
    virtual std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                                const std::string& fileName) = 0;
    // Starts a program with an argument vector (never through a shell); does not wait.
    // Returns false when it could not be started.
    virtual bool startProgram(const std::vector<std::string>& arguments) = 0;
    // Repaints the form's window now (used while the export runs inside one handler).
    virtual void refresh(forms::Form& form) = 0;
};

// The title of message boxes that carry none of their own.
inline constexpr const char* DefaultMessageTitle = "Quarvel";

}  // namespace qv::desktop
