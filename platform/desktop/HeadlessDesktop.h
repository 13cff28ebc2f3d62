#pragma once

// Desktop services without windows, for tests: every frame, box, chooser and program start
// is recorded in order; questions are answered from queues that the test fills; a modal
// form runs the script that the test gave for it. A question with no answer queued (and a
// modal form with no script) is reported through the failure handler, which by default
// prints the question and aborts, so a forgotten answer can never pass unnoticed.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/DesktopServices.h"

namespace qv::desktop {

struct RecordedEvent {
    enum class Kind {
        FrameCreated,
        FrameCaption,
        FrameShown,
        FrameHidden,
        FrameClosed,
        Modal,
        MessageBox,
        ChooseColor,
        OpenFile,
        StartProgram,
        Refresh,
    };
    Kind kind;
    std::string form;   // form name, where one is involved
    std::string text;   // caption, message text, dialog title, initial colour (packed)
    std::string title;  // message box title, open-file filter
    MessageButtons buttons = MessageButtons::Ok;
    std::vector<std::string> arguments;  // program start; open-file: the preset file name
};

class HeadlessDesktop : public DesktopServices {
public:
    HeadlessDesktop();
    ~HeadlessDesktop() override;

    // --- Answers ---
    void queueMessageAnswer(MessageResult answer);
    void queueColor(std::optional<Rgb> color);  // nullopt: the user cancels
    void queueOpenFile(std::optional<std::string> path);
    // Runs while the form named `formName` is shown modally; when the script returns and the
    // form is still visible, it is hidden. A script stays until replaced.
    void setModalScript(const std::string& formName, std::function<void(forms::Form&)> script);
    void setStartProgramResult(bool started) { startResult_ = started; }
    using FailureHandler = std::function<void(const std::string& what)>;
    void setFailureHandler(FailureHandler handler) { failure_ = std::move(handler); }

    // --- Records ---
    const std::vector<RecordedEvent>& events() const { return events_; }
    std::vector<RecordedEvent> events(RecordedEvent::Kind kind) const;
    void clearEvents() { events_.clear(); }
    // The frames that are open now (created and not yet released), by form name.
    std::vector<ModelessFrame*> openFrames() const;
    ModelessFrame* frameOf(const std::string& formName) const;
    bool pendingAnswers() const;  // answers queued that nobody asked for

    // --- DesktopServices ---
    std::unique_ptr<ModelessFrame> createFrame(forms::Form& form) override;
    void showModal(forms::Form& form) override;
    MessageResult messageBox(const std::string& text, MessageButtons buttons,
                             const std::string& title) override;
    std::optional<Rgb> chooseColor(Rgb initial) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& fileName) override;
    bool startProgram(const std::vector<std::string>& arguments) override;
    void refresh(forms::Form& form) override;

private:
    class Frame;
    friend class Frame;
    void fail(const std::string& what);
    void record(RecordedEvent::Kind kind, const std::string& form, const std::string& text = {});

    std::vector<RecordedEvent> events_;
    std::deque<MessageResult> messageAnswers_;
    std::deque<std::optional<Rgb>> colors_;
    std::deque<std::optional<std::string>> files_;
    std::map<std::string, std::function<void(forms::Form&)>> modalScripts_;
    std::vector<Frame*> frames_;
    bool startResult_ = true;
    FailureHandler failure_;
};

}  // namespace qv::desktop
