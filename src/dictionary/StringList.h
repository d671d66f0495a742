#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

namespace brev {

// A list of text lines with name/value access, as the word list and the history use it.
// The decoded text is kept whole and the lines are views into it, so a word list of a million
// lines costs one allocation instead of a million.
class StringList {
public:
    // Replaces the lines with those of the file (byte-order-mark rules of DecodeText, line rules
    // of SplitLines). Raises EFOpenError.
    void LoadFromFile(const QString& path);
    void SetText(QString text);
    void Clear();

    qint32 Count() const { return qint32(lines_.size()); }
    // Raise EStringListError "List index out of bounds (i)" outside 0 .. Count() - 1.
    QStringView Strings(qint32 i) const;
    // The text before the first separator; empty when the line has none.
    QStringView Names(qint32 i) const;
    // The text after the first separator, but only when the name is not empty.
    QStringView Values(qint32 i) const;

    QChar NameValueSeparator = u'=';

private:
    struct Line {
        quint32 start;
        quint32 length;
    };
    QString text_;
    std::vector<Line> lines_;
};

} // namespace brev
