#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace brev {

class MappedFile;

// A list of text lines with name/value access, as the word list and the history use it.
//
// The text is kept whole and the lines are views into it, so a word list of a million lines
// costs no allocation per line. A UTF-16LE file is not even copied: its lines are served from a
// read-only mapping of the file. Per line the list keeps only where it starts and the first unit
// of its name (6 bytes: a million lines are made in a few megabytes of fresh memory, which a
// new process pays for page by page); a line's end and its name's end are found when it is read,
// in the few units of that one line.
class StringList {
public:
    // Replaces the lines with those of the file (byte-order-mark rules of DecodeText, line rules
    // of SplitLines). Raises EFOpenError; the list is unchanged then.
    void LoadFromFile(const QString& path);
    void SetText(QString text);
    void Clear();

    qint32 Count() const { return qint32(nameHeads_.size()); }
    // Raise EStringListError "List index out of bounds (i)" outside 0 .. Count() - 1.
    QStringView Strings(qint32 i) const;
    // The text before the first separator; empty when the line has none.
    QStringView Names(qint32 i) const;
    // The text after the first separator, but only when the name is not empty.
    QStringView Values(qint32 i) const;

    QChar NameValueSeparator() const { return separator_; }
    void SetNameValueSeparator(QChar separator);

    // The first index of first, first + 1, ... last whose name begins with the prefix, as a walk
    // that reads Names(i) for each would find it, raising what that walk raises when it runs
    // outside the list before it finds one. Requires first <= last.
    std::optional<qint32> FindNamePrefix(QStringView prefix, qint32 first, qint32 last) const;

private:
    struct Line {
        quint32 start;
        quint32 length;
    };
    static constexpr quint32 kNoName = 0xFFFFFFFF;

    const char16_t* Units() const;
    // Raises EStringListError outside 0 .. Count() - 1.
    Line At(qint32 i) const;
    // Position of the first separator in the line from `from` on; kNoName when there is none.
    quint32 NameEnd(const char16_t* units, Line line, quint32 from = 0) const;
    // Makes the lines of units[0 .. size), stopping at a U+0000.
    void Split(const char16_t* units, qsizetype size);
    void FindNames();

    QChar separator_ = u'=';
    QString text_;
    // The UTF-16LE file whose units the lines are, when they are not text_'s.
    std::shared_ptr<const MappedFile> mapping_;
    // Where each line starts, then where the text after the last line starts (its end, or its
    // U+0000): a line runs to the next start, less its line end.
    std::vector<quint32> starts_;
    // The first code unit of each name, 0 for an empty name or none: the walk a search makes.
    std::vector<char16_t> nameHeads_;
};

} // namespace brev
