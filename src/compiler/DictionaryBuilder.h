#pragma once

#include "dictionary/Dictionary.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace brev {

struct BuildOptions {
    bool writeLetterIndex = true;
    // Called now and then with a short note on how far the build is; may be empty.
    std::function<void(const QString&)> progress;
    // The largest end offset the article file may hold. Only tests lower it.
    qint64 maxEndOffset = 2147483647;
};

struct BuildSummary {
    qint64 entries = 0;
    qint64 articleFileBytes = 0;
    qint64 wordListBytes = 0;
};

// Collects entries from the importers and writes the three dictionary files.
//
// An entry is a headword as the dictionary spells it and the HTML that follows it in the article.
// The article is the spelled headword and then that HTML, so the viewer, which bolds as many code
// units as the stored headword has, bolds exactly the headword. The stored headword is the
// spelled one upper-cased unit by unit with Ё made Е: the text a search compares. Leading and
// trailing blanks and control characters of a headword are trimmed, as a search trims what the
// user types.
class DictionaryBuilder {
public:
    enum class Unit { Line, Card };

    // Registers an input file; errors about its entries name it with the line or card number.
    int AddSource(const QString& path, Unit unit);
    // "FILE:LINE" or "FILE: card N", the prefix of every message about that entry.
    QString Where(int source, qint64 number) const;

    // The article is the trimmed headword, the separator and the body. Raises BuildError for an
    // empty headword, one with a line break or another control character, U+2030 or '<', and an
    // article with U+0000.
    void Add(QStringView headword, QStringView body, int source, qint64 number, QStringView separator = {});

    // Takes over a large text that articles lie in, so that an importer need not copy them: it
    // may rewrite the text in place through AdoptedData and then add articles that lie in it.
    int AdoptText(QString text);
    char16_t* AdoptedData(int block);
    qsizetype AdoptedSize(int block) const { return blocks_.at(size_t(block)).size(); }
    // The article is text [start, start + length) of the block and begins with its headword, the
    // first headLength code units, already trimmed. Raises BuildError as Add does.
    void AddAdopted(int block, qsizetype start, qsizetype length, qsizetype headLength, int source, qint64 number);

    qint64 Count() const { return qint64(items_.size()); }
    // Called now and then while entries are added, with the number added so far.
    void SetAddProgress(std::function<void(const QString&)> progress) { addProgress_ = std::move(progress); }

    // Orders the entries, computes the letter index and writes DIRECTORY/brev/brev.ogl, .uvs and
    // (unless told not to) .dvc. The files are written under temporary names and renamed into
    // place only when all are complete; on failure nothing is left behind and earlier files stay
    // as they were. Raises BuildError.
    BuildSummary Write(const QString& directory, const BuildOptions& options = {});

    // The stored form of a headword (upper-cased, Ё made Е, not trimmed).
    static QString StoredHeadword(QStringView spelled);
    // The letter index of stored headwords in word-list order: each range runs from the first to
    // the last entry that some prefix of the headword searches in it.
    static LetterIndex ComputeLetterIndex(const std::vector<QString>& headwords);
    static QByteArray LetterIndexBytes(const LetterIndex& index);

private:
    struct Item {
        qint64 head;     // in heads_
        qint64 article;  // in blocks_[block]
        qint64 articleLength;
        qint64 number;
        qint32 headLength;
        qint32 source;
        qint32 text;  // the block the article lies in
        quint8 order;  // OrderKey::block
        quint8 mark;
    };
    struct Source {
        QString path;
        Unit unit;
    };

    QStringView Head(const Item& item) const { return QStringView(heads_).sliced(item.head, item.headLength); }
    QStringView ArticleOf(const Item& item) const
    {
        return QStringView(blocks_[size_t(item.text)]).sliced(item.article, item.articleLength);
    }
    // Checks the headword and the article, stores the headword's search form and the entry.
    void AddItem(QStringView spelled, QStringView article, int block, qint64 start, int source, qint64 number);
    void Progress(const BuildOptions& options, const QString& note) const;

    std::vector<Source> sources_;
    std::vector<Item> items_;
    QString heads_;
    // Block 0 holds the articles that Add copies; the others are adopted texts.
    std::vector<QString> blocks_ = std::vector<QString>(1);
    std::function<void(const QString&)> addProgress_;
};

}  // namespace brev
