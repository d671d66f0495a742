/*
 * Sends messages, questions and caught exceptions to the user, or to sinks that replace the boxes.
 * ShowMessage and ReportException fill a request and hand it to Deliver; AskQuestion picks its own
 * route because it needs an answer. Both sinks are process-wide state read without a lock.
 */
#include "ErrorReporter.h"

#include "dictionary/Exceptions.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

namespace brev::ui {

namespace {

MessageSink& Sink()
{
    // Built on first use, so a sink can be set from any point of start-up.
    static MessageSink sink;
    return sink;
}

QuestionSink& Questions()
{
    static QuestionSink sink;
    return sink;
}

void Deliver(const MessageBoxRequest& request)
{
    if (Sink()) {
        Sink()(request);
        return;
    }
    QMessageBox box(request.isError ? QMessageBox::Critical : QMessageBox::NoIcon, request.caption, request.text,
        QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void SetMessageSink(MessageSink sink)
{
    Sink() = std::move(sink);
}

void SetQuestionSink(QuestionSink sink)
{
    Questions() = std::move(sink);
}

bool AskQuestion(const QString& text)
{
    MessageBoxRequest request { ApplicationTitle(), text, false, true };
    if (Questions())
        return Questions()(request);
    if (Sink()) {
        Sink()(request);
        return false;
    }
    QMessageBox box(QMessageBox::Question, request.caption, request.text, QMessageBox::Yes | QMessageBox::No,
        QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString ApplicationTitle()
{
    const QString path = QCoreApplication::applicationFilePath();
    // Cuts only the last suffix: a file named a.b.bin gives a.b.
    return path.isEmpty() ? QStringLiteral("brev") : QFileInfo(path).completeBaseName();
}

void ShowMessage(const QString& text)
{
    Deliver({ ApplicationTitle(), text, false, false });
}

void ReportException(std::exception_ptr error)
{
    QString text;
    try {
        // Rethrowing is how the type behind the pointer is found; the pointer must not be null.
        std::rethrow_exception(std::move(error));
    } catch (const brev::Exception& e) {
        text = e.Message();
    } catch (const std::exception& e) {
        // The bytes of what() are read as UTF-8.
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    // A report must never throw out of a handler boundary itself.
    try {
        Deliver({ ApplicationTitle(), text, true, false });
    } catch (...) { // NOLINT(bugprone-empty-catch): there is nowhere left to report it
    }
}

} // namespace brev::ui
