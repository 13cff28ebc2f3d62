#pragma once

// The progress log window: the list of log lines, the progress bar of the writer in hand and
// the Close button. Finish opens it (Frame) and disables Close for the whole export.

#include <string>

#include "core/HostedForm.h"

namespace qv {

class ConvertionLogForm : public HostedForm {
public:
    explicit ConvertionLogForm(ConverterContext& context);

    forms::Control& ListBox() const { return list_; }
    forms::Control& ProgressBar1() const { return bar_; }
    forms::Control& CloseButton() const { return close_; }

    // Closes and unloads the window, only while EventsEnabled is True, so that the next
    // Finish opens a new window with an empty list.
    void CloseButton_Click();

    void addLine(std::string line) { list_.addItem(std::move(line)); }
    int lineCount() const { return list_.listCount(); }
    void removeLine(int index) { list_.removeItem(index); }
    // Repaints the window now: the export runs inside one handler.
    void refresh();

private:
    forms::Control& list_;
    forms::Control& bar_;
    forms::Control& close_;
};

// Adds "Error converting " + kind + " " + EscapeXml(name) + " in " + file + ". Skipping..."
// to the log and repaints it.
void LogConversionError(ConverterContext& context, std::string_view kind, std::string_view name,
                        std::string_view file);

}  // namespace qv
