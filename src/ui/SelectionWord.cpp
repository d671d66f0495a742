/*
 * Fetches the desktop's selected text and picks from a text the word to look up. ReadSelectionText
 * asks Qt's clipboard, but on Wayland tries the wl-paste program first, the primary selection
 * before the clipboard. FirstWord scans by index, shares no state with the reading side and
 * returns its own copy of the word.
 */
#include "SelectionWord.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace brev::ui {

namespace {

// Marks continue a word but cannot start one: FirstWord skips to a letter or digit first.
bool WordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool Joiner(QChar c)
{
    return c == u'-' || c == u'\'' || c == u'\u2019' || c == u'\u2010' || c == u'\u2011';
}

} // namespace

std::optional<QString> FirstWord(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && !text[start].isLetterOrNumber())
        ++start;
    if (start == text.size())
        return std::nullopt;
    qsizetype end = start;
    while (end < text.size()) {
        if (WordChar(text[end]) || text[end].isSurrogate()) {
            ++end;
        } else if (Joiner(text[end]) && end + 1 < text.size() && text[end + 1].isLetterOrNumber()) {
            // The joiner goes in together with the character after it, so "well-known" stays
            // whole, while "well--known" gives "well" and a trailing hyphen is left out.
            end += 2;
        } else {
            break;
        }
    }
    // A run of 70 units is cut to 64, or to 63 when the 64th is the first half of a pair.
    qsizetype length = std::min(end - start, MaxSelectionWordLength);
    // Never half a surrogate pair.
    if (length < end - start && text[start + length - 1].isHighSurrogate())
        --length;
    return text.mid(start, length).toString();
}

namespace {

// Runs wl-paste with args: its text, or nothing when it fails or is not installed.
std::optional<QString> WlPaste(const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // Error messages stay out of the text read below.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args, QIODevice::ReadOnly);
    // A hung helper must not hang the window.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(200);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // The first word is all that is wanted: a huge selection is not read whole.
    return QString::fromUtf8(process.readAllStandardOutput().left(qsizetype { 64 } * 1024));
}

// Under XWayland WAYLAND_DISPLAY can be set although Qt runs on xcb, so the platform name is
// tested first.
bool OnWayland()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return false;
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

QString ReadSelectionText(SelectionSource source)
{
    const QStringList text { QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("text") };
    if (OnWayland()) {
        if (source == SelectionSource::Primary) {
            if (std::optional<QString> primary = WlPaste(QStringList { QStringLiteral("--primary") } + text);
                primary && !primary->isEmpty())
                return *primary;
        }
        // A failed run falls through to Qt's clipboard; a successful but empty answer is returned
        // as it is.
        if (std::optional<QString> clipboard = WlPaste(text))
            return *clipboard;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (source == SelectionSource::Primary && clipboard->supportsSelection())
        return clipboard->text(QClipboard::Selection);
    return clipboard->text(QClipboard::Clipboard);
}

} // namespace brev::ui
