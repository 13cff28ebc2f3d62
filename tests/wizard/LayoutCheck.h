#pragma once

// A cheap check of a form's design-time layout: every control lies inside its container
// (below a frame's caption), no two visible controls of one container overlap, and captions
// have room (about 7 pixels per character plus the control's own padding). Returns one line
// per problem, empty when the layout is tidy:
//
//     EXPECT_THAT(layoutProblems(page), ::testing::IsEmpty());

#include <string>
#include <vector>

#include "platform/forms/Form.h"

namespace qv::test {

namespace layout {

constexpr int PixelsPerCharacter = 7;
constexpr int FrameCaptionHeight = 16;  // children of a captioned frame start below it

inline std::string describe(const forms::Control& control) {
    const forms::Rect& r = control.rect();
    return control.name() + " {" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.width) + ", " + std::to_string(r.height) + "}";
}

inline bool overlap(const forms::Rect& a, const forms::Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// Horizontal room that a caption needs besides its characters; -1: the caption is not shown
// on one line of its own (text boxes, lists, pictures).
inline int captionPadding(forms::ControlKind kind) {
    switch (kind) {
        case forms::ControlKind::CommandButton:
            return 8;
        case forms::ControlKind::Label:
            return 0;
        case forms::ControlKind::OptionButton:
        case forms::ControlKind::CheckBox:
            return 18;  // the indicator
        case forms::ControlKind::Frame:
            return 16;
        default:
            return -1;
    }
}

}  // namespace layout

inline std::vector<std::string> layoutProblems(const forms::Form& form) {
    std::vector<std::string> problems;
    const auto& controls = form.controls();
    for (const auto& owned : controls) {
        const forms::Control& control = *owned;
        const forms::Rect& r = control.rect();
        if (r.width <= 0 || r.height <= 0) {
            problems.push_back(layout::describe(control) + " has no size");
            continue;
        }

        // The container's client area.
        int width = form.width();
        int height = form.height();
        int top = 0;
        if (!control.container().empty()) {
            const forms::Control* container = form.find(control.container());
            if (container == nullptr) {
                problems.push_back(control.name() + " is in a missing container " +
                                   control.container());
                continue;
            }
            if (container->kind() == forms::ControlKind::MultiPage) {
                if (control.containerPage() < 0 ||
                    control.containerPage() >= container->pageCount()) {
                    problems.push_back(control.name() + " is on no page of " + container->name());
                }
            } else if (container->kind() != forms::ControlKind::Frame) {
                problems.push_back(control.name() + " is inside " + container->name() +
                                   ", which is no frame or multipage");
            }
            width = container->rect().width;
            height = container->rect().height;
            if (container->kind() == forms::ControlKind::Frame && !container->caption().empty()) {
                top = layout::FrameCaptionHeight;
            }
        }
        if (r.left < 0 || r.top < top || r.left + r.width > width || r.top + r.height > height) {
            problems.push_back(layout::describe(control) + " is not inside " +
                               (control.container().empty() ? form.name() : control.container()));
        }

        const int padding = layout::captionPadding(control.kind());
        const int needed =
            static_cast<int>(control.caption().size()) * layout::PixelsPerCharacter + padding;
        if (padding >= 0 && !control.caption().empty() && r.width < needed) {
            problems.push_back(layout::describe(control) + " cuts off its caption \"" +
                               control.caption() + "\" (needs " + std::to_string(needed) + ")");
        }
    }

    for (std::size_t i = 0; i < controls.size(); ++i) {
        const forms::Control& a = *controls[i];
        if (!a.visible()) {
            continue;
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const forms::Control& b = *controls[j];
            if (b.visible() && a.container() == b.container() &&
                a.containerPage() == b.containerPage() && layout::overlap(a.rect(), b.rect())) {
                problems.push_back(layout::describe(a) + " overlaps " + layout::describe(b));
            }
        }
    }
    return problems;
}

}  // namespace qv::test
