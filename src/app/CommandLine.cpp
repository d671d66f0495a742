/*
 * Reads brev's command line in one pass from left to right, and the first argument that asks for
 * an answer or breaks a rule ends it with an exit code. The pass only collects a directory and at
 * most one lookup. The current directory changes, and the caller's request is filled, only once
 * every argument has been accepted, so a usage error leaves both as they were. The usage text
 * serves both --help, on out, and usage errors, on err.
 */
#include "CommandLine.h"

#include "brev/Version.h"

#include <filesystem>
#include <ostream>
#include <string_view>
#include <system_error>

namespace brev::app {

std::string UsageText()
{
    return "usage: brev [DIR]\n"
           "       brev -C DIR\n"
           "       brev [-C DIR] --lookup WORD | --lookup-selection | --lookup-clipboard\n"
           "\n"
           "Starts the dictionary viewer in DIR, by default the current directory. The dictionary is\n"
           "read from DIR/brev (brev.ogl, brev.uvs and the optional brev.dvc) and the lookup history is\n"
           "kept in DIR/CFiles/history.trv, so a dictionary made with \"brevdict build -o DIR\" opens\n"
           "with \"brev DIR\".\n"
           "\n"
           "  -C DIR               the same as DIR\n"
           "  --lookup WORD        shows WORD as a double-click in an article would\n"
           "  --lookup-selection   looks up the first word of the selected text (the primary\n"
           "                       selection; on Wayland, the clipboard where there is none)\n"
           "  --lookup-clipboard   looks up the first word of the clipboard\n"
           "  --help               this text\n"
           "  --version            the program's version\n"
           "\n"
           "One viewer runs for each folder: a second start for the same folder hands its lookup to\n"
           "the running viewer over the session bus, raises its window and ends at once.\n"
           "\n"
           "The desktop menu entry runs brev-launch, which starts brev in ~/.local/share/brev\n"
           "($XDG_DATA_HOME/brev); \"brevdict install-dict DIR\" puts a dictionary there.\n";
}

std::optional<int> HandleArguments(int& argc, char** argv, std::ostream& out, std::ostream& err, StartRequest* request)
{
    std::optional<std::string> directory;
    StartRequest asked;
    bool lookupGiven = false;
    // Keeps the first lookup and refuses a second of whatever kind, so "--lookup a
    // --lookup-clipboard" ends with ExitUsage.
    const auto lookup = [&](StartRequest::Kind kind, std::string word = {}) {
        if (lookupGiven)
            return false;
        lookupGiven = true;
        asked = { kind, std::move(word) };
        return true;
    };
    const auto usage = [&](const std::string& why) {
        err << "brev: " << why << "\n\n" << UsageText();
        return ExitUsage;
    };
    // Cleared by "--"; each later argument is then a directory, so "brev -- -x" opens the folder
    // named -x.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view dir;
        if (options && (arg == "--help" || arg == "-h")) {
            out << UsageText();
            return ExitOk;
        } else if (options && arg == "--version") {
            out << "brev " << brev::Version << '\n';
            return ExitOk;
        } else if (options && arg == "--") {
            options = false;
            continue;
        } else if (options && arg == "-C") {
            // The next argument is the value even when it begins with a hyphen: "-C --help" names
            // a folder. The bound is tested first because argv[argc] is null and cannot become a
            // string_view.
            if (++i == argc)
                return usage("-C needs a directory");
            dir = argv[i];
        } else if (options && arg == "--lookup") {
            if (++i == argc)
                return usage("--lookup needs a word");
            if (!lookup(StartRequest::Kind::LookUp, argv[i]))
                return usage("one lookup at most");
            continue;
        } else if (options && (arg == "--lookup-selection" || arg == "--lookup-clipboard")) {
            const auto kind = arg == "--lookup-selection" ? StartRequest::Kind::LookUpSelection
                                                          : StartRequest::Kind::LookUpClipboard;
            if (!lookup(kind))
                return usage("one lookup at most");
            continue;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is too short to be an option and goes on as a directory. The size test
            // also keeps front() off an empty argument.
            return usage("unknown option " + std::string(arg));
        } else {
            dir = arg;
        }
        // Only -C and a bare argument get here, the other branches having returned or continued,
        // so "brev -C a b" is refused as two directories.
        if (directory)
            return usage("one directory at most");
        directory = dir;
    }
    // --help and --version win wherever they stand, so the directory is changed only now.
    if (directory) {
        std::error_code ec;
        // The error_code overload turns a failed change into a message and ExitNoDirectory instead
        // of an exception.
        std::filesystem::current_path(*directory, ec);
        if (ec) {
            err << "brev: cannot open the directory " << *directory << ": " << ec.message() << '\n';
            return ExitNoDirectory;
        }
    }
    if (request)
        *request = std::move(asked);
    argc = 1;
    return std::nullopt;
}

} // namespace brev::app
