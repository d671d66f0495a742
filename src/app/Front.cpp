// The brev command: answers its own options, hands a request to the viewer already running for
// the folder, and otherwise becomes the viewer (brev-viewer, by exec, so the process stays the
// same). It links QtCore and QtDBus only, so a hand-over costs a fraction of a viewer's start.
#include "app/CommandLine.h"
#include "app/Instance.h"

#include <QDir>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifndef BREV_VIEWER_FROM_BINDIR
#error "BREV_VIEWER_FROM_BINDIR: the viewer's path relative to the folder of brev"
#endif

namespace {

[[noreturn]] void ExitNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

std::filesystem::path ViewerPath()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path here = ec ? std::filesystem::path(".") : self.parent_path();
    // The build tree keeps both programs side by side; an installed tree keeps the viewer apart.
    if (std::filesystem::exists(here / "brev-viewer", ec))
        return here / "brev-viewer";
    return (here / BREV_VIEWER_FROM_BINDIR).lexically_normal();
}

} // namespace

int main(int argc, char** argv)
{
    brev::app::StartRequest request;
    if (const std::optional<int> done = brev::app::HandleArguments(argc, argv, std::cout, std::cerr, &request))
        return *done;
    bool takeOver = false;
    if (const std::optional<QDBusConnection> bus = brev::app::SessionBus()) {
        const QString name = brev::app::InstanceServiceName(QDir::currentPath(), brev::app::DefaultDataFolder());
        const brev::app::HandOver handed = brev::app::HandOverRequest(*bus, name, request);
        switch (handed.result) {
        case brev::app::HandOver::Result::Delivered:
            ExitNow(brev::app::ExitOk);
        case brev::app::HandOver::Result::Refused:
            std::cerr << "brev: " << handed.message.toStdString() << '\n';
            ExitNow(brev::app::ExitNoWord);
        case brev::app::HandOver::Result::NotAnswering:
            takeOver = true;
            break;
        case brev::app::HandOver::Result::NoInstance:
            break;
        }
    }
    // The viewer starts in this folder with the same request (it asks the bus again, so a start
    // racing this one still ends with one viewer).
    std::vector<std::string> args { "brev", "-C", "." };
    switch (request.kind) {
    case brev::app::StartRequest::Kind::LookUp:
        args.insert(args.end(), { "--lookup", request.word });
        break;
    case brev::app::StartRequest::Kind::LookUpSelection:
        args.emplace_back("--lookup-selection");
        break;
    case brev::app::StartRequest::Kind::LookUpClipboard:
        args.emplace_back("--lookup-clipboard");
        break;
    case brev::app::StartRequest::Kind::Show:
        break;
    }
    std::vector<char*> viewerArgv;
    viewerArgv.reserve(args.size() + 1);
    for (std::string& a : args)
        viewerArgv.push_back(a.data());
    viewerArgv.push_back(nullptr);
    if (takeOver)
        setenv(brev::app::TakeOverVariable, "1", 1);
    const std::string viewer = ViewerPath().string();
    std::fflush(nullptr);
    execv(viewer.c_str(), viewerArgv.data());
    std::cerr << "brev: cannot start " << viewer << ": " << std::strerror(errno) << '\n';
    return 1;
}
