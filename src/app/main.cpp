#include "app/CommandLine.h"
#include "app/Instance.h"
#include "brev/Version.h"
#include "ui/ArticleView.h"
#include "ui/DBusNames.h"
#include "ui/DBusService.h"
#include "ui/GlobalShortcut.h"
#include "ui/MainForm.h"
#include "ui/ProgramIcon.h"
#include "ui/SelectionWord.h"
#include "ui/WebEngineEnvironment.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

// The word a start was asked to look up, read once the application object exists (the selection
// needs it); an empty word when only the window was asked for, nothing when there is no word.
std::optional<QString> StartWord(const brev::app::StartRequest& request)
{
    using Kind = brev::app::StartRequest::Kind;
    switch (request.kind) {
    case Kind::Show:
        return QString();
    case Kind::LookUp:
        return brev::ui::AcceptedLookupText(QString::fromUtf8(request.word.data(), qsizetype(request.word.size())));
    case Kind::LookUpSelection:
    case Kind::LookUpClipboard:
        break;
    }
    const bool selection = request.kind == Kind::LookUpSelection;
    return brev::ui::FirstWord(brev::ui::ReadSelectionText(
        selection ? brev::ui::SelectionSource::Primary : brev::ui::SelectionSource::Clipboard));
}

[[noreturn]] void ExitNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt WebEngine or a display is touched, so --help and --version work anywhere.
    brev::app::StartRequest request;
    if (const std::optional<int> done = brev::app::HandleArguments(argc, argv, std::cout, std::cerr, &request))
        return *done;
    // One viewer per folder: a running one gets the request, and this start ends before anything
    // of the GUI is started. Requests can come as soon as the name is ours, so the object that
    // takes them is there first; they wait for the window.
    const std::optional<QDBusConnection> bus = brev::app::SessionBus();
    brev::ui::DBusService* service = nullptr;
    if (bus) {
        service = new brev::ui::DBusService;
        if (service->Register(*bus)) {
            const QString name = brev::app::InstanceServiceName(QDir::currentPath(), brev::app::DefaultDataFolder());
            // brev found the running viewer hung: no second wait for it.
            if (!qEnvironmentVariableIsEmpty(brev::app::TakeOverVariable))
                brev::app::ClaimService(*bus, name, true);
            else if (const std::optional<int> code = brev::app::ClaimOrHandOver(*bus, name, request, std::cerr))
                ExitNow(*code);
        }
    }
    // Not for the processes this one starts.
    qunsetenv(brev::app::TakeOverVariable);
    // The article view's engine: software compositing, quiet, and without its sandbox as root,
    // where it cannot run.
    if (brev::ui::PrepareWebEngineEnvironment())
        std::fputs("brev: running as root, so the article view runs without its sandbox\n", stderr);
    QCoreApplication::setApplicationName(QStringLiteral("brev"));
    QCoreApplication::setApplicationVersion(QLatin1String(brev::Version));
    QGuiApplication::setDesktopFileName(brev::ui::dbus::AppId());
    brev::ui::ArticleView::RegisterScheme();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(brev::ui::ProgramIcon()); // the message boxes' too
    const std::optional<QString> word = StartWord(request);
    if (!word) {
        std::cerr << (request.kind == brev::app::StartRequest::Kind::LookUp ? "brev: not a word to look up\n"
                : request.kind == brev::app::StartRequest::Kind::LookUpSelection
                ? "brev: no word is selected\n"
                : "brev: the clipboard holds no word\n");
        ExitNow(brev::app::ExitNoWord);
    }
    brev::ui::TForm1 Form1;
    Form1.show();
    if (Form1.FormShown()) {
        if (!word->isEmpty())
            Form1.LookUpExternal(*word);
        if (service)
            service->SetTarget([&Form1](const QString& text) { Form1.LookUpExternal(text); });
    }
    // The desktop's own shortcut for a lookup of the selection, where its portal offers one.
    if (bus && service)
        brev::ui::RegisterGlobalShortcut(*bus, service);
    const int code = app.exec();
    // All the program keeps is written by now: the history when the window closed, and the article
    // view stores nothing. Taking the windows down would only give memory back, which with a long
    // history (a string per entry) takes longer than the save. The engine's helper processes end
    // when this one does.
    ExitNow(code);
}
