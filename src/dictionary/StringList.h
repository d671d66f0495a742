#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace brev {

// A list of text lines with name/value access, as the word list and the history use it.
//
// The text is kept whole and the lines are views into it, so a word list of a million lines
// costs no allocation per line. A UTF-16LE file is not even copied: its lines are served from a
// read-only mapping of the file. Where each line's name ends is found once, when the lines are
// made or the separator changes, so name and value access does not search the line again.
class StringList {
public:
    // Replaces the lines with those of the file (byte-order-mark rules of DecodeText, line rules
    // of SplitLines). Raises EFOpenError; the list is unchanged then.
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
        // Position of the first separator in the line; kNoName when there is none.
        quint32 nameEnd;
    };
    static constexpr quint32 kNoName = 0xFFFFFFFF;
    struct Mapping;

    const char16_t* Units() const;
    const Line& At(qint32 i) const;
    // Makes the lines of units[0 .. size), stopping at a U+0000.
    void Split(const char16_t* units, qsizetype size);
    void FindNames();

    QChar separator_ = u'=';
    QString text_;
    std::shared_ptr<const Mapping> mapping_;
    std::vector<Line> lines_;
    // The first code unit of each name, 0 for an empty name: the walk a search makes.
    std::vector<char16_t> nameHeads_;
};

} // namespace brev
