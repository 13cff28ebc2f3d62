#pragma once

// Renders a form of the control model as real Qt widgets inside a root widget and keeps
// both in step: what the user does in a widget goes through the control's user actions
// (key filters first), and every change the model makes shows in the widget at once. Model
// changes are applied with the widget's signals blocked, so they never come back as a
// second event.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "platform/forms/Form.h"

class QLineEdit;

namespace qv::qtui {

class FormRenderer : public QObject {
public:
    // Builds one child widget per control into root (a child of root, deleted with it) and
    // becomes the form's observer. The root takes the form's name and client size.
    FormRenderer(forms::Form& form, QWidget* root);
    ~FormRenderer() override;
    FormRenderer(const FormRenderer&) = delete;
    FormRenderer& operator=(const FormRenderer&) = delete;

    // Stops observing the form; from here on the widgets no longer reach it. Called when the
    // window goes away, which may be while a handler of the form still runs.
    void detach();
    bool attached() const;
    // True while a user action of this form runs (its window is inside one of its events).
    bool busy() const { return busy_ > 0; }

    QWidget* root() const { return root_; }
    QWidget* widget(std::string_view controlName) const;

    // Called after the form's caption or visibility changed.
    std::function<void()> onFormCaption;
    std::function<void()> onFormVisibility;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createWidget(forms::Control& control);
    void connectWidget(forms::Control& control, QWidget* widget);
    QWidget* containerWidget(const forms::Control& control) const;
    void applyAll(forms::Control& control);
    void apply(forms::Control& control, forms::Property what);
    void applyList(forms::Control& control, QWidget* widget);
    void applySelection(forms::Control& control, QWidget* widget);
    void applyBackColor(forms::Control& control, QWidget* widget);
    void applyPicture(forms::Control& control, QWidget* widget);
    void observe(forms::Control* control, forms::Property what);

    // Runs a user action on the control if the form is still there, then shows the
    // control's state again (the model may have refused the change the widget made).
    void userAction(forms::Control& control, const std::function<void()>& action);
    // Runs handlers of the form as one of its events; no exception leaves it.
    void runHandlers(const std::function<void()>& action);
    void resyncGroup(const forms::Control& option);

    bool filterKeyEvent(forms::Control& control, QWidget* widget, QEvent* event);
    bool listMouseEvent(forms::Control& control, QWidget* list, QEvent* event);
    bool listKey(forms::Control& control, QWidget* list, int keyCode, int shift);
    bool rootKey(QEvent* event);
    // A text box's edit: an edit by a key that passed the filters stands; text that came
    // without a key runs through the filters character by character; one Change either way.
    void textEdited(forms::Control& control, QLineEdit* edit, const QString& text);

    // The widget whose key passed the filters last, and the character it typed, until an
    // event that can edit without it (see endsKeyEdit).
    struct KeyEdit {
        QWidget* widget = nullptr;
        uint ch = 0;
    };
    KeyEdit keyEdit_;

    int busy_ = 0;
    forms::Form* form_;
    std::weak_ptr<forms::Form> owner_;  // empty when the form is not held by a shared_ptr
    bool shared_;
    QPointer<QWidget> root_;
    std::map<const forms::Control*, QWidget*> widgets_;
    std::map<const QObject*, forms::Control*> watched_;        // widgets (and viewports) we filter
    std::map<const QWidget*, std::map<int, QWidget*>> pages_;  // multipage -> page widgets
};

}  // namespace qv::qtui
