#pragma once

#include "InputFile.h"
#include "InputLimits.h"

#include "dictionary/Dictionary.h"
#include "dictionary/FileLayout.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brev {

struct BuildOptions {
    bool writeLetterIndex = true;
    // Called now and then with a short note on how far the build is; may be empty.
    std::function<void(const QString&)> progress;
    // Called with what the user should know though the build succeeds; may be empty.
    std::function<void(const QString&)> note;
    // The largest end offset the article file may hold. Only tests lower it.
    qint64 maxEndOffset = 2147483647;
    // Only tests turn it off, to take the path of a file system that cannot exchange two folders.
    bool exchangeFolders = true;
    // An entry whose headword or article is refused (empty, holding a control character, ...) stops
    // the build; otherwise it is skipped with a warning, and only a file whose every entry is
    // refused stops it.
    bool strict = false;
    // Called with "FILE:LINE: why" for each skipped entry; may be empty.
    std::function<void(const QString&)> warning;
    // An article that is kept though too large or too deeply nested for a page to show it surely
    // (kMaxShownArticleBytes, kMaxMarkupDepth) is said through `note`; strict, it stops the build.
    // The most one compressed input may inflate to. Only tests lower it.
    qint64 maxInflated = kMaxInflated;
    // Called with the fresh folder once its files are complete, before it takes the dictionary's
    // place: what it writes there (the full-text index) is switched in with them, and if it
    // raises, nothing is. May be empty.
    std::function<void(const QString& folder)> beforeSwitch;
};

struct BuildSummary {
    qint64 entries = 0;
    qint64 articleFileBytes = 0;
    qint64 wordListBytes = 0;
    qint64 skipped = 0; // entries refused and left out
    QStringList notes; // what the importers said about their input, for the summary line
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

    // How entries that are refused are met (strict, warning) and how far an input may inflate;
    // the rest of the options are Write's.
    void SetOptions(const BuildOptions& options);
    qint64 MaxInflated() const { return maxInflated_; }
    // A remark on an input for the summary ("FILE: read as Windows-1251").
    void AddNote(const QString& note) { notes_.append(note); }
    // "FILE:LINE: what" about an entry that is kept though its input was faulty; raises BuildError
    // with the message instead when strict.
    void Warn(const QString& message);
    bool Strict() const { return strict_; }

    // Registers an input file; errors about its entries name it with the line or card number.
    // Entries with equal headwords keep the order of their sources and, within one, of their
    // numbers, whatever order they are added in.
    int AddSource(const QString& path, Unit unit);
    // "FILE:LINE" or "FILE: card N", the prefix of every message about that entry.
    QString Where(int source, qint64 number) const;

    static constexpr qsizetype kMaxHeadwordLength = MaxHeadwordLength;

    // The article is the trimmed headword, the separator and the body. Refuses an empty headword,
    // one longer than kMaxHeadwordLength, one that begins with U+FEFF, one with a line break or
    // another control character, U+2030 or '<', and an article with U+0000: raises BuildError when
    // strict, else skips the entry with a warning and returns false. An article too large or
    // nested too deep for a page raises BuildError when strict, else is kept with a note.
    bool Add(QStringView headword, QStringView body, int source, qint64 number, QStringView separator = {});

    // Where the body of an entry that Add kept lies, so that other entries can share it.
    struct BodyRef {
        qint32 block = 0;
        qint64 start = 0;
        qint64 bytes = 0;
        qint64 units = 0;
        // What AddWithBody tells of each entry that shares the body: U+0000 in it, and its markup
        // depth when that may pass kMaxMarkupDepth. LastBody's are clear, as Add told them.
        bool nul = false;
        int depth = 0;
    };
    // The body of the entry Add added last, when it was kept.
    std::optional<BodyRef> LastBody() const { return lastBody_; }
    // An entry whose article is the headword, the separator and that body, which is held once
    // however many entries share it. Refuses entries as Add does.
    bool AddWithBody(const BodyRef& body, QStringView headword, int source, qint64 number, QStringView separator = {});
    // Keeps a body of `units` UTF-16 code units, given as UTF-8, for entries to share through
    // AddWithBody: a long one is taken whole, without a copy, a short one copied among the other
    // articles. `utf8` is left empty, with its room when it was copied, for the next body.
    BodyRef KeepBody(QByteArray& utf8, qint64 units);
    // The part of a kept body that starts `start` bytes into it, measured for AddWithBody.
    BodyRef PartOf(const BodyRef& body, qint64 start, qint64 bytes, qint64 units) const;

    // Takes over the bytes of an input file whose articles lie in it as UTF-8, so that they are
    // decoded once, at the end, straight into the article file.
    int AdoptUtf8(std::unique_ptr<InputBytes> input);
    // Copies UTF-8 text of an input that is not kept whole (a compressed one, read as a stream)
    // into blocks of the builder's own, where it waits as adopted bytes do; returns the block
    // and where the copy starts in it.
    std::pair<int, qsizetype> KeepUtf8(QByteArrayView bytes, const QString& path);
    QByteArrayView AdoptedBytes(int block) const { return utf8_.at(size_t(block)).Bytes(); }
    // Raises BuildError when the file behind adopted bytes was cut short while they were read.
    void CheckAdoptedIntact(int block) const;
    // An entry whose headword (already trimmed) and body lie in adopted bytes as UTF-8; in the
    // body, \n, \t and \\ stand for <br>, a tab and a backslash. The article is the
    // headword, a blank and the body. Refuses entries as Add does; raises BuildError for bytes that
    // are not UTF-8.
    bool AddEscapedUtf8(int block, qsizetype headStart, qsizetype headBytes, qsizetype bodyStart, qsizetype bodyBytes,
        int source, qint64 number);

    // Makes room for this many more entries at once, which spares copying the table as it grows.
    void Reserve(qint64 more);

    qint64 Count() const { return qint64(items_.size()); }
    // Called now and then while entries are added, with the number added so far.
    void SetAddProgress(std::function<void(const QString&)> progress) { addProgress_ = std::move(progress); }

    // Orders the entries, computes the letter index and writes DIRECTORY/brev/brev.ogl, .uvs and
    // (unless told not to) .dvc. The files are written into a fresh folder beside brev/, which
    // takes brev/'s place in one step only when all are complete; on failure nothing is left
    // behind and the earlier dictionary stays whole. Raises BuildError. The builder's last step:
    // the entries are let go once their files are written.
    BuildSummary Write(const QString& directory, const BuildOptions& options = {});

    // The stored form of a headword (upper-cased, Ё made Е, not trimmed).
    static QString StoredHeadword(QStringView spelled);
    // The letter index of stored headwords in word-list order: each range runs from the first to
    // the last entry that some prefix of the headword searches in it.
    static LetterIndex ComputeLetterIndex(const std::vector<QString>& headwords);

private:
    // One cache line, so that fetching an entry in the write's sorted order costs one miss.
    struct alignas(64) Item {
        qint64 head; // in heads_
        qint64 article; // the article's first byte in owned_, or the headword's first byte in utf8_[block]
        qint64 length; // code units of the article
        qint64 body; // UTF-8: the body's first byte and its size
        qint64 bodyBytes;
        qint64 number;
        qint32 source;
        qint32 block; // -2 - k: the article is UTF-8 in owned_[k] (bodyBytes long); else in utf8_[block]
        quint16 headLength; // code units
        quint16 headBytes; // UTF-8
        quint8 order; // OrderKey::block
        quint8 mark;
        // The article's body is another entry's: it lies at `article` in owned_ (bodyBytes long),
        // and the headword and separator at `body` in sharedHeads_ (headBytes units long).
        bool sharesBody;
    };
    struct Source {
        QString path;
        Unit unit;
        qint64 added = 0;
        qint64 skipped = 0;
    };

    QStringView Head(const Item& item) const { return QStringView(heads_).sliced(item.head, item.headLength); }
    // Checks the headword and stores its search form, then the entry, whose article fields the
    // caller has filled in.
    bool AddItem(QStringView spelled, bool articleHasNul, int markupDepth, Item item);
    void Progress(const BuildOptions& options, const QString& note) const;

    std::vector<Source> sources_;
    std::vector<Item> items_;
    // The stored headwords one after another, in the order they were added.
    QString heads_;
    static constexpr qsizetype kTypicalHeadword = 16;
    // The articles that Add copies, as UTF-8, in chunks that never move once filled.
    static constexpr qsizetype kFirstOwnedChunk = qsizetype(64) << 10;
    static constexpr qsizetype kOwnedChunk = qsizetype(64) << 20;
    std::vector<QByteArray> owned_;
    std::optional<BodyRef> lastBody_;
    QString sharedHeads_;
    QByteArrayView OwnedBytes(qint32 block) const { return owned_.at(size_t(-2 - block)); }
    // The owned chunk with room for `bytes` more, a new one when the last has not.
    QByteArray& OwnedRoom(qsizetype bytes);
    // A body at least this long is kept as a block of its own rather than copied into a chunk.
    static constexpr qsizetype kBodyTakenWhole = qsizetype(1) << 20;
    // Bytes whose articles are UTF-8: an input's own, or copies of a stream's lines.
    struct Utf8Block {
        std::unique_ptr<InputBytes> input;
        QByteArray copies;
        QString path;
        QByteArrayView Bytes() const { return input ? input->Bytes() : QByteArrayView(copies); }
    };
    std::vector<Utf8Block> utf8_;
    int keeping_ = -1; // the block KeepUtf8 fills
    QString spelled_; // AddEscapedUtf8's decoded headword
    std::function<void(const QString&)> addProgress_;
    bool strict_ = false;
    std::function<void(const QString&)> warning_;
    std::function<void(const QString&)> note_;
    qint64 maxInflated_ = kMaxInflated;
    qint64 maxEndOffset_ = BuildOptions().maxEndOffset;
    qint64 articleFileEnd_ = 0; // the last end offset, were the entries so far written
    qint64 skipped_ = 0;
    QStringList notes_;
};

} // namespace brev
