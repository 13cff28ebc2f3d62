/*
 * Keeps a form's caption, size, visibility and controls, and reports each change of them to the
 * one observer. Setters compare first, so setting an equal value notifies nobody. The controls are
 * owned by controls_ in the order of the add calls, while byName_ points to the same objects for
 * lookup, so add has to fill both.
 */
#include "platform/forms/Form.h"

#include <stdexcept>

namespace qv::forms {

Form::Form(std::string name, std::string caption, int width, int height)
    : name_(std::move(name)), caption_(std::move(caption)), width_(width), height_(height) {}

Form::~Form() = default;

void Form::setCaption(std::string caption) {
    if (caption_ != caption) {
        caption_ = std::move(caption);
        notify(nullptr, Property::Caption);
    }
}

void Form::setSize(int width, int height) {
    if (width_ != width || height_ != height) {
        width_ = width;
        height_ = height;
        notify(nullptr, Property::Geometry);
    }
}

Control& Form::add(std::string name, ControlKind kind, Rect rect, std::string container,
                   int containerPage) {
    // Checked before anything is built, so a duplicate name throws and leaves the form as it was.
    if (byName_.count(name) != 0) {
        throw std::invalid_argument("form " + name_ + " already has a control " + name);
    }
    auto control = std::make_unique<Control>(*this, name, kind);
    control->rect_ = rect;
    control->container_ = std::move(container);
    control->containerPage_ = containerPage;
    // The control lives on the heap, so this reference and the pointer in byName_ stay valid when
    // the vector grows.
    Control& added = *control;
    controls_.push_back(std::move(control));
    byName_.emplace(std::move(name), &added);
    return added;
}

Control* Form::buttonForKey(Control* focused, int keyCode) const {
    if (keyCode != KeyCode::Enter && keyCode != KeyCode::Escape) {
        return nullptr;
    }
    const auto isButton = [](const Control* c) {
        return c != nullptr && c->kind() == ControlKind::CommandButton && c->usable();
    };
    if (keyCode == KeyCode::Enter && isButton(focused)) {
        return focused;
    }
    // With several candidates the first in tab order wins. Escape gets here even when a button has
    // the focus.
    for (const auto& control : controls_) {
        if (isButton(control.get()) &&
            (keyCode == KeyCode::Enter ? control->isDefault() : control->isCancel())) {
            return control.get();
        }
    }
    return nullptr;
}

Control& Form::operator[](std::string_view name) const {
    if (Control* control = find(name)) {
        return *control;
    }
    throw std::out_of_range("form " + name_ + " has no control " + std::string(name));
}

Control* Form::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void Form::Show() {
    if (visible_) {
        return;
    }
    // Set before anyone is told, so a handler that calls Show again returns at once.
    visible_ = true;
    auto alive = keepAlive();
    notify(nullptr, Property::Visible);
    if (onVisibilityChanged) {
        // Calling a copy lets the handler replace or clear onVisibilityChanged while it runs.
        auto handler = onVisibilityChanged;
        handler(true);
    }
}

void Form::Hide() {
    if (!visible_) {
        return;
    }
    visible_ = false;
    auto alive = keepAlive();
    notify(nullptr, Property::Visible);
    if (onVisibilityChanged) {
        auto handler = onVisibilityChanged;
        handler(false);
    }
}

void Form::notify(Control* control, Property what) {
    if (observer_) {
        observer_(control, what);
    }
}

}  // namespace qv::forms
