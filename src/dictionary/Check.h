#pragma once

#include "Dictionary.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace brev {

struct Problem {
    qint32 entry = -1; // -1: a problem of the letter index as a whole
    QString message;
};

// Validates a loaded dictionary against the article file's bytes: end offsets that do not
// convert or do not grow by at least 2, terminators missing where the word list says, letter
// index ranges outside the list, and (indexed mode) entries that some non-empty prefix of their
// headword does not find, i.e. FindHeadword returns neither them nor an earlier entry.
// Reports each problem as it is found; returns the number found.
qint64 CheckDictionary(
    const Dictionary& dictionary, QByteArrayView articleFile, const std::function<void(const Problem&)>& report);

} // namespace brev
