#pragma once

// A form of the control model: a caption, a client size, its controls in tab order.
//
// Forms are held by std::shared_ptr (create them with std::make_shared): an event keeps its
// form alive while the handler runs, so a handler may unload its own form.
//
// Declaring a form: derive from Form, add the controls in tab order in the constructor with
// their design-time state, and wire the handlers by name:
//
//     auto& next = add("NextButton", ControlKind::CommandButton, {392, 320, 80, 26});
//     next.setCaption("Next >");
//     next.onClick = [this] { NextButton_Click(); };

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Control.h"

namespace qv::forms {

class Form : public std::enable_shared_from_this<Form> {
public:
    Form(std::string name, std::string caption, int width, int height);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int width, int height);

    // Adds a control at the end of the tab order. Names are unique within the form.
    Control& add(std::string name, ControlKind kind, Rect rect, std::string container = {},
                 int containerPage = -1);
    // The control of that name; throws std::out_of_range when the form has none.
    Control& operator[](std::string_view name) const;
    Control* find(std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    // The command button that takes a key before the focused control's filters see it:
    // for Enter the focused control when it is a command button, else the default button;
    // for Escape the cancel button. nullptr when no usable button takes the key (then the
    // key goes to the focused control as any other). focused may be nullptr.
    Control* buttonForKey(Control* focused, int keyCode) const;

    // Shown state of the form's content (a window-shown form also needs a visible frame).
    bool visible() const { return visible_; }
    void Show();
    void Hide();

    // Set once the form was unloaded; the object may outlive that while a handler runs.
    bool unloaded() const { return unloaded_; }
    void markUnloaded() { unloaded_ = true; }

    // One observer (the renderer) hears every change of the form or of a control
    // (control == nullptr: the form itself: caption, size, visibility).
    using Observer = std::function<void(Control* control, Property what)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // Called by Show and Hide after the visibility changed.
    std::function<void(bool visible)> onVisibilityChanged;

    // Holds the form alive while an event runs; empty when the form is not owned by a
    // shared_ptr (then its owner must keep it alive).
    std::shared_ptr<Form> keepAlive() { return weak_from_this().lock(); }

private:
    friend class Control;
    void notify(Control* control, Property what);

    std::string name_;
    std::string caption_;
    int width_;
    int height_;
    bool visible_ = false;
    bool unloaded_ = false;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<std::string, Control*, std::less<>> byName_;
    Observer observer_;
};

}  // namespace qv::forms
