#include "UnknownCommand.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/FileMapping.h"
#include "dictionary/Search.h"
#include "wordforms/WordForms.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cstdio>

namespace brev::cli {

namespace {

// A run of text with no word boundary in it is cut into words of this length, so that no input
// makes one word of a gigabyte.
constexpr qsizetype kLongestWord = 1 << 16;

bool HasLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.isLetter() || c.isHighSurrogate())
            return true;
    }
    return false;
}

class Filter {
public:
    Filter(const Dictionary& d, Streams io, qsizetype seenLimit)
        : d_(d)
        , io_(io)
        , seenLimit_(seenLimit)
    {
    }

    // Takes the words of text up to its last word boundary; returns what lies after it, which the
    // next piece of input may continue.
    QString Take(const QString& text, bool last)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        qsizetype start = 0;
        for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
            // The end of the text is no boundary until the input has ended.
            if (end == text.size() && !last)
                break;
            Word(QStringView(text).sliced(start, end - start));
            start = end;
        }
        QString rest = text.sliced(start);
        while (rest.size() > kLongestWord) {
            Word(QStringView(rest).first(kLongestWord));
            rest.remove(0, kLongestWord);
        }
        return rest;
    }

    void Flush()
    {
        WriteText(io_.out, pending_);
        pending_.clear();
    }

    bool AnyUnknown() const { return anyUnknown_; }

private:
    void Word(QStringView word)
    {
        if (!HasLetter(word))
            return;
        QString key = NormaliseSearchText(word);
        if (seen_.contains(key))
            return;
        if (seen_.size() >= seenLimit_)
            seen_.clear();
        seen_.insert(std::move(key));
        if (forms_.Find(d_, word))
            return;
        anyUnknown_ = true;
        pending_ += word;
        pending_ += u'\n';
        if (pending_.size() > 1 << 14)
            Flush();
    }

    const Dictionary& d_;
    Streams io_;
    qsizetype seenLimit_;
    WordForms forms_;
    QSet<QString> seen_;
    QString pending_;
    bool anyUnknown_ = false;
};

} // namespace

int PrintUnknownWords(const Dictionary& d, QIODevice& input, Streams io, qsizetype seenLimit)
{
    Filter filter(d, io, seenLimit);
    // Bytes that are not UTF-8 become U+FFFD, which is no letter: they end a word.
    // The decoder keeps a character split between two pieces for the next.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray bytes(kInputReadSize, Qt::Uninitialized);
    QString carried;
    for (;;) {
        const qint64 n = input.read(bytes.data(), kInputReadSize);
        if (n < 0)
            throw Exception(QStringLiteral("unknown: the input could not be read: %1").arg(input.errorString()));
        const bool last = n == 0;
        QString text = std::move(carried);
        text += decoder.decode(QByteArrayView(bytes.constData(), n));
        // NUL is no part of any word; QTextBoundaryFinder would take it as one.
        text.replace(QChar(u'\0'), QChar(u' '));
        carried = filter.Take(text, last);
        if (last)
            break;
    }
    filter.Flush();
    return filter.AnyUnknown() ? ExitNoMatch : ExitOk;
}

int RunUnknown(const QStringList& args, const QString& directory, Streams io)
{
    if (args.size() > 1) {
        WriteText(io.err, QStringLiteral("brevdict: unknown takes at most one file\n"));
        return ExitUsage;
    }
    QFile input;
    const bool fromStdin = args.isEmpty() || args[0] == u"-";
    if (fromStdin) {
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            WriteText(io.err, QStringLiteral("unknown: standard input cannot be read\n"));
            return ExitFailure;
        }
    } else {
        // Relative to DIR with -C, as every path of brevdict is.
        input.setFileName(directory.isEmpty() ? args[0] : QDir(directory).filePath(args[0]));
        if (!input.open(QIODevice::ReadOnly)) {
            WriteText(io.err, QStringLiteral("unknown: %1: %2\n").arg(args[0], input.errorString()));
            return ExitFailure;
        }
    }
    try {
        const std::unique_ptr<Dictionary> d = Dictionary::Open(directory, false);
        return PrintUnknownWords(*d, input, io);
    } catch (const Exception& e) {
        WriteText(io.err, e.Message() + u'\n');
        return ExitFailure;
    }
}

} // namespace brev::cli
