/*
 * Finds the X11 keyboard group that carries Russian and locks it. ActivateRussianLayout reads the
 * group names and the symbols description, turns their atoms into text and hands both to
 * RussianGroup, which works on strings alone. Without an X11 display or a match, the current group
 * stays as it is.
 */
#include "KeyboardLayout.h"

#include <QGuiApplication>
#include <QRegularExpression>

// Xlib's macros (None, Bool, KeyPress...) clash with Qt's names, so it comes last.
#include <X11/XKBlib.h>

namespace brev::ui {

namespace {

constexpr int kMaxGroups = XkbNumKbdGroups;

} // namespace

std::optional<int> RussianGroup(const QStringList& groupNames, const QString& symbols)
{
    for (int g = 0; g < groupNames.size() && g < kMaxGroups; ++g)
        if (groupNames[g].startsWith(QLatin1String("Russian"), Qt::CaseInsensitive))
            return g;
    // "pc+us+ru:2+inet(evdev)": a layout without a group number belongs to group 1.
    static const QRegularExpression part(QStringLiteral("^([a-z0-9_]+)(\\([^)]*\\))?(?::([1-4]))?$"));
    for (const QString& token : symbols.split(u'+')) {
        const QRegularExpressionMatch m = part.match(token.trimmed());
        // "ru:2" gives 1, since the description counts groups from 1 and XkbLockGroup from 0.
        if (m.hasMatch() && m.captured(1) == u"ru")
            return m.captured(3).isEmpty() ? 0 : m.captured(3).toInt() - 1;
    }
    return std::nullopt;
}

void ActivateRussianLayout()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return;
    keyboard->device_spec = XkbUseCoreKbd;
    QStringList groupNames;
    QString symbols;
    if (XkbGetNames(display, XkbSymbolsNameMask | XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
        const auto atomName = [display](Atom atom) {
            QString text;
            // Atom 0 means no name; asking the server for it would raise a BadAtom error.
            if (atom == 0)
                return text;
            if (char* name = XGetAtomName(display, atom)) {
                text = QString::fromUtf8(name);
                XFree(name);
            }
            return text;
        };
        // Unnamed groups still append an empty text, so list index and group number stay equal.
        for (int g = 0; g < kMaxGroups; ++g)
            groupNames.append(atomName(keyboard->names->groups[g]));
        symbols = atomName(keyboard->names->symbols);
    }
    // True frees the names too, so their texts are copied out first.
    XkbFreeKeyboard(keyboard, 0, True);
    if (const std::optional<int> group = RussianGroup(groupNames, symbols)) {
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(*group));
        // Sends the buffered lock request now.
        XFlush(display);
    }
}

} // namespace brev::ui
