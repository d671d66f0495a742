#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace brev::app {

// Exit codes of brev's command line; the viewer itself always ends with 0.
inline constexpr int ExitOk = 0;
inline constexpr int ExitNoDirectory = 2;
inline constexpr int ExitUsage = 64;

inline constexpr int ExitNoWord = 1;

// What a start asks of the viewer: only its window, or a lookup in it. A running viewer for the
// same folder is handed the request instead.
struct StartRequest {
    enum class Kind { Show, LookUp, LookUpSelection, LookUpClipboard };
    Kind kind = Kind::Show;
    std::string word; // for LookUp, as given (UTF-8)
};

// Handles brev's own arguments before Qt starts: --help and --version answer and end the
// program; DIR or -C DIR makes DIR the current directory, so that the dictionary (brev/) and the
// history (CFiles/) are read there; --lookup WORD, --lookup-selection and --lookup-clipboard fill
// request. Returns the exit code when the program is to end now, or nothing to go on; then argc is
// 1, so Qt sees only the program name.
std::optional<int> HandleArguments(
    int& argc, char** argv, std::ostream& out, std::ostream& err, StartRequest* request = nullptr);

std::string UsageText();

} // namespace brev::app
