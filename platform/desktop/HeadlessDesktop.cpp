/*
 * Plays the desktop for tests: every service call lands in one event list, and calls that ask the
 * user something take the front of their queue. The caller of createFrame owns the frame, while
 * the desktop keeps a plain pointer to it; whichever of the two dies first cuts the link, the
 * frame by leaving the list, the desktop by detaching the frame. Answers and modal scripts must be
 * in place before the dialog code runs, since a question is settled within the call that asks it.
 */
#include "platform/desktop/HeadlessDesktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qv::desktop {

class HeadlessDesktop::Frame : public ModelessFrame {
public:
    Frame(HeadlessDesktop& desktop, forms::Form& form)
        : desktop_(&desktop), form_(form), formName_(form.name()) {}

    ~Frame() override {
        // The form may be half destroyed by now (its frame is one of its members): only the
        // name taken at creation is used here.
        if (desktop_ != nullptr) {
            desktop_->record(RecordedEvent::Kind::FrameClosed, formName_);
            // A pointer left in the list would dangle in openFrames and frameOf.
            auto& frames = desktop_->frames_;
            frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
        }
    }

    forms::Form& form() const override { return form_; }
    std::string caption() const override { return caption_; }
    void setCaption(const std::string& caption) override {
        caption_ = caption;
        if (desktop_ != nullptr) {
            desktop_->record(RecordedEvent::Kind::FrameCaption, formName_, caption);
        }
    }
    bool visible() const override { return visible_; }
    // Records before it shows the form, so events caused by the form's own Show come after
    // FrameShown. Hiding the frame leaves the form's visible state as it is.
    void setVisible(bool visible) override {
        visible_ = visible;
        if (desktop_ != nullptr) {
            desktop_->record(
                visible ? RecordedEvent::Kind::FrameShown : RecordedEvent::Kind::FrameHidden,
                formName_, caption_);
        }
        if (visible) {
            form_.Show();
        }
    }

    const std::string& formName() const { return formName_; }
    void detach() { desktop_ = nullptr; }

private:
    // Null once the desktop is gone; the frame then still keeps its caption and visibility but
    // records nothing.
    HeadlessDesktop* desktop_;
    forms::Form& form_;
    std::string formName_;
    std::string caption_;
    bool visible_ = false;
};

HeadlessDesktop::HeadlessDesktop() = default;

HeadlessDesktop::~HeadlessDesktop() {
    for (Frame* frame : frames_) {
        frame->detach();
    }
}

// Serves events that need no title, buttons or arguments; the calls that do build their event
// themselves.
void HeadlessDesktop::record(RecordedEvent::Kind kind, const std::string& form,
                             const std::string& text) {
    RecordedEvent event{kind, form, text, {}, MessageButtons::Ok, {}};
    events_.push_back(std::move(event));
}

void HeadlessDesktop::fail(const std::string& what) {
    if (failure_) {
        // The copy lets the handler install another one while it runs. A handler may also return,
        // so each caller of fail goes on with a harmless result: No, nullopt or a hidden form.
        auto handler = failure_;
        handler(what);
        return;
    }
    std::fprintf(stderr, "HeadlessDesktop: %s\n", what.c_str());
    std::abort();
}

void HeadlessDesktop::queueMessageAnswer(MessageResult answer) {
    messageAnswers_.push_back(answer);
}

// A queued nullopt is an answer (cancel), unlike an empty queue, which is a failure.
void HeadlessDesktop::queueColor(std::optional<Rgb> color) {
    colors_.push_back(color);
}

void HeadlessDesktop::queueOpenFile(std::optional<std::string> path) {
    files_.push_back(std::move(path));
}

// An empty function counts as no script, so passing one takes a script away.
void HeadlessDesktop::setModalScript(const std::string& formName,
                                     std::function<void(forms::Form&)> script) {
    modalScripts_[formName] = std::move(script);
}

std::vector<RecordedEvent> HeadlessDesktop::events(RecordedEvent::Kind kind) const {
    std::vector<RecordedEvent> matching;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(matching),
                 [kind](const RecordedEvent& e) { return e.kind == kind; });
    return matching;
}

std::vector<ModelessFrame*> HeadlessDesktop::openFrames() const {
    return {frames_.begin(), frames_.end()};
}

ModelessFrame* HeadlessDesktop::frameOf(const std::string& formName) const {
    // Searches from the newest frame, so of two open forms with the same name the later one is
    // found.
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        if ((*it)->formName() == formName) {
            return *it;
        }
    }
    return nullptr;
}

bool HeadlessDesktop::pendingAnswers() const {
    return !messageAnswers_.empty() || !colors_.empty() || !files_.empty();
}

std::unique_ptr<ModelessFrame> HeadlessDesktop::createFrame(forms::Form& form) {
    auto frame = std::make_unique<Frame>(*this, form);
    // The list must hold the frame before the caller gets it, as its destructor removes it from
    // there.
    frames_.push_back(frame.get());
    record(RecordedEvent::Kind::FrameCreated, form.name());
    return frame;
}

void HeadlessDesktop::showModal(forms::Form& form) {
    auto alive = form.keepAlive();  // the script may unload the form
    record(RecordedEvent::Kind::Modal, form.name(), form.caption());
    form.Show();
    auto it = modalScripts_.find(form.name());
    if (it == modalScripts_.end() || !it->second) {
        fail("modal form " + form.name() + " shown with no script");
    } else {
        // A script may set a new script for the same form; the copy keeps the running one alive.
        auto script = it->second;
        script(form);
    }
    // The script may already have hidden the form; Hide then is not called a second time.
    if (form.visible()) {
        form.Hide();
    }
}

MessageResult HeadlessDesktop::messageBox(const std::string& text, MessageButtons buttons,
                                          const std::string& title) {
    RecordedEvent event{RecordedEvent::Kind::MessageBox, {}, text, title, buttons, {}};
    events_.push_back(std::move(event));
    // Takes nothing from the queue, so answers are queued for YesNo boxes alone.
    if (buttons == MessageButtons::Ok) {
        return MessageResult::Ok;  // nothing to decide
    }
    if (messageAnswers_.empty()) {
        fail("question with no answer queued: \"" + text + "\"");
        return MessageResult::No;
    }
    MessageResult answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

std::optional<Rgb> HeadlessDesktop::chooseColor(Rgb initial) {
    // The colour is recorded as the decimal text of its packed value.
    record(RecordedEvent::Kind::ChooseColor, {}, std::to_string(initial.packed));
    if (colors_.empty()) {
        fail("colour chooser with no answer queued");
        return std::nullopt;
    }
    auto color = colors_.front();
    colors_.pop_front();
    return color;
}

std::optional<std::string> HeadlessDesktop::openFile(const std::string& title,
                                                     const std::string& filter,
                                                     const std::string& fileName) {
    // The dialog title goes to the event's text and the filter to its title.
    RecordedEvent event{
        RecordedEvent::Kind::OpenFile, {}, title, filter, MessageButtons::Ok, {fileName}};
    events_.push_back(std::move(event));
    if (files_.empty()) {
        fail("open-file dialog \"" + title + "\" with no answer queued");
        return std::nullopt;
    }
    auto file = std::move(files_.front());
    files_.pop_front();
    return file;
}

bool HeadlessDesktop::startProgram(const std::vector<std::string>& arguments) {
    RecordedEvent event{
        RecordedEvent::Kind::StartProgram, {}, {}, {}, MessageButtons::Ok, arguments};
    events_.push_back(std::move(event));
    return startResult_;
}

void HeadlessDesktop::refresh(forms::Form& form) {
    record(RecordedEvent::Kind::Refresh, form.name());
}

}  // namespace qv::desktop
