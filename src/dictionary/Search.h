#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace brev {

// Ё (U+0401) becomes Е (U+0415); the length does not change.
QString ReplaceYo(QString text);
// U+0410 .. U+042F.
bool IsCyrillicCapital(QChar c);
// À, É and Ö give A, E and O; every other character is returned as it is.
QChar FoldLatinAccent(QChar c);
// A..Z only.
bool IsLatinCapital(QChar c);
// Upper-cases each UTF-16 code unit by its simple one-to-one mapping; the length never changes.
QString UpperCaseUnits(QStringView text);
// Removes every leading and trailing character up to U+0020.
QStringView TrimControl(QStringView text);
// Trim, upper-case, ReplaceYo: the text a search compares.
QString NormaliseSearchText(QStringView text);

} // namespace brev
