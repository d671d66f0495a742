/*
 * Turns a StarDict dictionary into builder entries, starting from its .ifo file. ImportStarDict
 * takes the settings from there, finds the sibling files and walks the index with WordRecords,
 * building a table of words with the place of each article. A second pass cuts each article into
 * fields with DataReader and adds it to the builder. Synonyms come last, because they name index
 * entries by number and need the finished table in index order.
 */
#include "StarDictImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "HtmlText.h"
#include "InputFile.h"
#include "InputLimits.h"
#include "InputStream.h"
#include "InputWindow.h"
#include "LineSplitter.h"
#include "RandomAccessInput.h"
#include "Utf8.h"

#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <vector>

namespace brev {

namespace {

// Tries the extensions in the order given, so a plain file listed first wins over a compressed one
// beside it. When none exists, an optional file gives an empty string and a required one an error
// naming the first extension.
QString Sibling(const QString& base, std::initializer_list<const char*> extensions, bool required)
{
    for (const char* extension : extensions) {
        QString path = base + QLatin1StringView(extension);
        if (QFileInfo(path).isFile())
            return path;
    }
    if (required)
        throw BuildError(QStringLiteral("%1%2: not found").arg(base, QLatin1StringView(*extensions.begin())));
    return {};
}

// The records of a .idx or .syn file, read front to back: a word that a zero byte ends, then
// `tail` bytes of numbers. A plain file is read where it is mapped, a compressed one inflated as
// it is read.
class WordRecords {
public:
    enum class Status { Record, End, LongWord, Cut };

    WordRecords(const QString& path, qint64 maxInflated, qsizetype tail)
        : input_(path, maxInflated)
        , window_(WindowOf(input_))
        , tail_(tail)
    {
    }

    // Word() and Tail() hold only after Record and only until the next call, since a refill can
    // move or replace the buffer they point into. That is why the record is skipped here and not
    // when it is returned.
    Status Next()
    {
        window_.Skip(skip_);
        skip_ = 0;
        if (!window_.Want(1))
            return Status::End;
        // One more than the longest word, so that a word of exactly kMaxHeadwordLine bytes is
        // found with its zero byte.
        const qsizetype nul = window_.Find('\0', kMaxHeadwordLine + 1);
        // With no zero byte in that span, a further byte means the word is too long; otherwise the
        // file ended inside it.
        if (nul < 0)
            return window_.Want(kMaxHeadwordLine + 2) ? Status::LongWord : Status::Cut;
        // This may refill the buffer, so the word's view is taken afterwards; nul counts from the
        // current byte and stays right. For "cat" with an 8-byte tail, nul is 3 and the record
        // takes 12 bytes.
        if (!window_.Want(nul + 1 + tail_))
            return Status::Cut;
        word_ = window_.Available().first(nul);
        skip_ = nul + 1 + tail_;
        return Status::Record;
    }

    QByteArrayView Word() const { return word_; }
    // The numbers after the word.
    const char* Tail() const { return word_.data() + word_.size() + 1; }

private:
    static InputWindow<char> WindowOf(InputStream& input)
    {
        if (!input.Compressed())
            return InputWindow<char>(input.Plain());
        return InputWindow<char>([&input](char* out, qsizetype room) { return input.Read(out, room); });
    }

    // Must stay declared before window_, which is built from it and, for compressed input, keeps a
    // reference to it.
    InputStream input_;
    InputWindow<char> window_;
    qsizetype tail_;
    qsizetype skip_ = 0;
    QByteArrayView word_;
};

// One index entry. Its position in the table, from 0, is the number a synonym refers to; offset
// and size are checked against the article data before it is stored.
struct Word {
    QString word;
    quint64 offset;
    quint32 size;
};

// The article of one entry's data: the fields one after another, each opening a line. A plain
// first field that begins with the word's own line gives the headword its spelling there instead
// of repeating it.
class DataReader {
public:
    DataReader(QByteArrayView data, const QString& types, QString where)
        : data_(data)
        , types_(types)
        , where_(std::move(where))
    {
    }

    // With a type sequence, each letter describes one field and the last runs to the end of the
    // data. For types "tm" and the bytes abc, zero, def, the first field is "abc", at_ moves to 4
    // and the second is "def". Without a sequence, each field has its own type byte in front. The
    // article is moved out, so a reader serves one call.
    SpelledArticle Read(const QString& word)
    {
        article_ = { word, QString(), false };
        if (!types_.isEmpty()) {
            for (qsizetype k = 0; k < types_.size(); ++k)
                Field(types_[k].toLatin1(), k + 1 == types_.size());
        } else {
            while (at_ < data_.size()) {
                const char type = data_[at_++];
                Field(type, false);
            }
        }
        return std::move(article_);
    }

private:
    void Field(char type, bool last)
    {
        QByteArrayView field;
        if (type >= 'a' && type <= 'z') {
            // Text: up to a zero byte, or to the end when it is the last field of a sequence.
            qsizetype end = last ? data_.size() : data_.indexOf('\0', at_);
            // Without a sequence, a missing zero byte just means the field runs to the end. Within
            // one, more fields are due, so the data is at fault.
            if (end < 0) {
                if (!types_.isEmpty())
                    Fail();
                end = data_.size();
            }
            field = data_.sliced(at_, end - at_);
            at_ = qMin(end + 1, data_.size());
        } else if (type >= 'A' && type <= 'Z') {
            qsizetype size = 0;
            if (last) {
                size = data_.size() - at_;
            } else {
                // The size must be there before it is read, and must fit in what follows it: with
                // 10 bytes left, a size of 6 passes and 7 fails.
                if (data_.size() - at_ < 4)
                    Fail();
                size = qFromBigEndian<quint32>(data_.data() + at_);
                at_ += 4;
                if (size > data_.size() - at_)
                    Fail();
            }
            at_ += size;
            return; // sound, pictures and other binary data are not shown
        } else {
            Fail();
        }
        // A last field runs to the end of the data and may still carry its closing zero byte,
        // which is not part of the text.
        if (field.endsWith('\0'))
            field.chop(1);
        const QString text = Utf8::Decode(field, where_);
        QString& body = article_.body;
        // Binary fields and ignored types leave the body empty, so plain text after them still
        // counts as first.
        const bool first = body.isEmpty();
        switch (type) {
        case 'm':
        case 't':
        case 'y':
        case 'l':
            if (first) {
                // Replaces the whole article, headword included, which loses nothing only because
                // the body is still empty.
                article_ = ArticleFromPlainText(article_.headword, text);
            } else {
                body.append(u"<br>");
                body.append(PlainTextToHtml(text));
            }
            break;
        case 'g':
            body.append(u"<br>");
            body.append(PangoToHtml(text));
            break;
        case 'h':
        case 'x':
            body.append(u"<br>");
            body.append(text);
            break;
        default:
            break; // resource lists and the like
        }
    }

    [[noreturn]] void Fail() const
    {
        throw BuildError(QStringLiteral("%1: the article data does not match its types").arg(where_));
    }

    QByteArrayView data_;
    QString types_;
    QString where_;
    qsizetype at_ = 0;
    SpelledArticle article_;
};

} // namespace

QString ImportStarDict(const QString& ifoPath, DictionaryBuilder& builder)
{
    const QString ifo = Utf8::Decode(ReadInputFile(ifoPath), ifoPath);
    if (!ifo.startsWith(QStringLiteral("StarDict's dict ifo file")))
        throw BuildError(QStringLiteral("%1:1: not a StarDict .ifo file").arg(ifoPath));
    QHash<QString, QString> keys;
    LineSplitter<char16_t> lines(ifo);
    while (lines.Next()) {
        const QStringView line = lines.Line();
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first '=', so a value may contain more of them. Lines without a key are
        // passed over, and a repeated key keeps its last value.
        if (eq > 0)
            keys.insert(line.first(eq).trimmed().toString(), line.sliced(eq + 1).trimmed().toString());
    }
    const QString offsetBits = keys.value(QStringLiteral("idxoffsetbits"), QStringLiteral("32"));
    if (offsetBits != u"32" && offsetBits != u"64")
        throw BuildError(QStringLiteral("%1: idxoffsetbits is %2; 32 or 64 are known").arg(ifoPath, offsetBits));
    const qsizetype offsetSize = offsetBits == u"64" ? 8 : 4;
    const QString types = keys.value(QStringLiteral("sametypesequence"));

    QString base = ifoPath;
    if (base.endsWith(QStringLiteral(".ifo")))
        base.chop(4);
    const QString idxPath = Sibling(base, { ".idx", ".idx.gz", ".idx.dz" }, true);
    const QString dictPath = Sibling(base, { ".dict", ".dict.dz" }, true);
    const QString synPath = Sibling(base, { ".syn", ".syn.gz", ".syn.dz" }, false);

    // The index is read as a stream; the article data is read where each article lies.
    WordRecords idx(idxPath, builder.MaxInflated(), offsetSize + 4);
    RandomAccessInput dict(dictPath, builder.MaxInflated());
    std::vector<Word> words;
    for (;;) {
        const WordRecords::Status status = idx.Next();
        if (status == WordRecords::Status::End)
            break;
        const QString where = QStringLiteral("%1: entry %2").arg(idxPath).arg(words.size() + 1);
        if (status == WordRecords::Status::LongWord)
            throw BuildError(QStringLiteral("%1: a word longer than %2 MiB").arg(where).arg(kMaxHeadwordLine >> 20));
        if (status == WordRecords::Status::Cut)
            throw BuildError(QStringLiteral("%1: the index ends inside an entry").arg(where));
        Word w;
        w.word = Utf8::Decode(idx.Word(), where);
        const char* p = idx.Tail();
        // The numbers are big-endian and follow a word of any length, so they are read bytewise,
        // without relying on alignment.
        w.offset = offsetSize == 8 ? qFromBigEndian<quint64>(p) : qFromBigEndian<quint32>(p);
        w.size = qFromBigEndian<quint32>(p + offsetSize);
        // Subtracts because offset + size could wrap around with 64-bit offsets; the first test
        // keeps the subtraction from wrapping. With 100 bytes of data, offset 90 and size 10 pass,
        // while size 11 does not.
        if (w.offset > quint64(dict.Size()) || w.size > quint64(dict.Size()) - w.offset)
            throw BuildError(
                QStringLiteral("%1 (%2): its article lies past the end of %3").arg(where, w.word, dictPath));
        if (w.size > quint64(kMaxArticle))
            throw BuildError(
                QStringLiteral("%1 (%2): an article longer than %3 MiB").arg(where, w.word).arg(kMaxArticle >> 20));
        words.push_back(std::move(w));
    }

    const int idxSource = builder.AddSource(idxPath, DictionaryBuilder::Unit::Card);
    // The bytes from dict are at hand only until its next read, so they are turned into an article
    // within this one expression. Errors name the index entry, even when a synonym asked for it.
    const auto read = [&](size_t i) {
        const Word& w = words[i];
        const QString where = builder.Where(idxSource, qint64(i) + 1);
        return DataReader(dict.Read(qint64(w.offset), qsizetype(w.size)), types, where).Read(w.word);
    };
    // Starts once the whole index has been checked, so a bad index raises before any entry is
    // added.
    for (size_t i = 0; i < words.size(); ++i) {
        const SpelledArticle article = read(i);
        builder.Add(article.headword, article.body, idxSource, qint64(i) + 1);
    }

    if (!synPath.isEmpty()) {
        WordRecords syn(synPath, builder.MaxInflated(), 4);
        const int synSource = builder.AddSource(synPath, DictionaryBuilder::Unit::Card);
        qint64 number = 0;
        for (;;) {
            const WordRecords::Status status = syn.Next();
            if (status == WordRecords::Status::End)
                break;
            ++number;
            const QString where = builder.Where(synSource, number);
            if (status == WordRecords::Status::LongWord)
                throw BuildError(
                    QStringLiteral("%1: a word longer than %2 MiB").arg(where).arg(kMaxHeadwordLine >> 20));
            if (status == WordRecords::Status::Cut)
                throw BuildError(QStringLiteral("%1: the synonym file ends inside an entry").arg(where));
            const QString word = Utf8::Decode(syn.Word(), where);
            const quint32 target = qFromBigEndian<quint32>(syn.Tail());
            // Entries count from 0 here: with 5 words, 4 is the last valid target and 5 is
            // refused.
            if (target >= words.size())
                throw BuildError(
                    QStringLiteral("%1 (%2): points to entry %3 of %4").arg(where, word).arg(target).arg(words.size()));
            // The word's article under the synonym, read again rather than kept for every word.
            const SpelledArticle article = read(target);
            // When the text's own first line became the headword, the body lacks it. Under a
            // synonym that spelling would be lost, so it goes back in as the opening line, escaped
            // because the body is HTML.
            builder.Add(word,
                article.spelledByText ? QStringLiteral("<br>") + EscapeHtml(article.headword) + article.body
                                      : article.body,
                synSource, number);
        }
    }
    // Has to follow the synonyms, which read articles too. An error here comes when the entries
    // are already in the builder.
    dict.Finish();
    return keys.value(QStringLiteral("bookname"));
}

} // namespace brev
