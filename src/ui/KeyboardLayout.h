#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brev::ui {

// Switches the keyboard to its Russian layout for typing Russian words: on X11, when the
// keyboard has a Russian group, that group is locked; otherwise, and on other platforms,
// nothing happens. Failures are not reported; the result is not looked at.
void ActivateRussianLayout();

// The 0-based keyboard group that holds the Russian layout, judged from the groups' names
// ("Russian", "Russian (phonetic)") and, failing that, from the symbols description
// ("pc+us+ru:2+inet(evdev)"); none when no group is Russian.
std::optional<int> RussianGroup(const QStringList& groupNames, const QString& symbols);

} // namespace brev::ui
