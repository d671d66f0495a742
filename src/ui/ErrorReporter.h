#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace brev::ui {

// What the user sees of a message box: the caption, the text, and whether it reports an error
// (an error box) or is the program's own message (ShowMessage).
struct MessageBoxRequest {
    QString caption;
    QString text;
    bool isError = false;
    // A question with Yes and No (AskQuestion).
    bool isQuestion = false;
};

// Every message box of the viewer goes through this one seam, so tests can take the boxes
// instead of blocking on them. The default shows a modal box with one OK button.
using MessageSink = std::function<void(const MessageBoxRequest&)>;
void SetMessageSink(MessageSink sink); // an empty sink restores the default

// The program's own message box (caption: the executable's base name).
void ShowMessage(const QString& text);

// Questions go through the same seam. A question sink answers them; without one, a message sink
// gets the question and the answer is No, so a test that only collects messages never blocks;
// without either, a modal box with Yes and No asks the user.
using QuestionSink = std::function<bool(const MessageBoxRequest&)>;
void SetQuestionSink(QuestionSink sink); // an empty sink restores the default

// Asks the user a yes-or-no question (caption: the executable's base name); true for Yes.
bool AskQuestion(const QString& text);

// The application's default error handler: shows the exception's message in an error box with
// the executable's base name as caption. The program goes on running.
void ReportException(std::exception_ptr error);

// Runs an event handler so that no exception unwinds through Qt's event loop: whatever leaves
// it is reported by ReportException. Every handler reached from an event goes through here.
template <typename Handler> void Guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

// The caption of message boxes: the executable's base name.
QString ApplicationTitle();

} // namespace brev::ui
