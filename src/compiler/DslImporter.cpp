#include "DslImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "HtmlText.h"
#include "InputLimits.h"
#include "InputStream.h"
#include "LineSplitter.h"
#include "Utf8.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>
#include <optional>

#include <vector>

namespace brev {

namespace {

// The lines of a DSL source, decoded one at a time from the input: UTF-16 with or without a mark,
// UTF-8 with or without one, and, when the bytes are not UTF-8, Windows-1251 (older DSL files
// have no mark). A plain file's lines are read where it is mapped; a compressed one is inflated
// as the lines are read. Lines longer than kMaxArticle stop the build.
class DslLines {
public:
    explicit DslLines(InputStream& input)
        : input_(input)
    {
        const QByteArrayView plain = input.Plain();
        char head[3];
        const QByteArrayView bytes = input.Compressed() ? QByteArrayView(head, input.Read(head, 3)) : plain;
        if (bytes.startsWith("\xFF\xFE")) {
            Utf16(QStringDecoder::Utf16LE, 2);
        } else if (bytes.startsWith("\xFE\xFF")) {
            Utf16(QStringDecoder::Utf16BE, 2);
        } else if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
            Utf16(QStringDecoder::Utf16LE, 0);
        } else if (bytes.startsWith("\xEF\xBB\xBF")) {
            Bytes(3);
        } else {
            if (input.Compressed()) {
                input.Rewind();
                windows1251_ = FirstBadUtf8Line(input) >= 0;
            } else {
                windows1251_ = Utf8::FirstBad(plain) >= 0;
            }
            Bytes(0);
        }
    }
    DslLines(const DslLines&) = delete;
    DslLines& operator=(const DslLines&) = delete;

    bool Windows1251() const { return windows1251_; }

    bool Next()
    {
        if (units_) {
            LineSplitter<char16_t>& units = *units_;
            if (!units.Next())
                return false;
            line_ = units.Line();
            return Checked(units.Number(), units.TooLong());
        }
        if (!bytes_)
            return false;
        LineSplitter<char>& bytes = *bytes_;
        if (!bytes.Next())
            return false;
        if (windows1251_)
            decoded_ = cp1251_.decode(bytes.Line());
        else if (!Utf8::DecodeInto(bytes.Line(), decoded_))
            throw BuildError(QStringLiteral("%1:%2: not valid UTF-8").arg(Path()).arg(bytes.Number()));
        line_ = decoded_;
        return Checked(bytes.Number(), bytes.TooLong());
    }

    QStringView Line() const { return line_; }
    qint64 Number() const { return number_; }

private:
    const QString& Path() const { return input_.Path(); }

    // Puts the input at byte `skip`.
    void SkipTo(qsizetype skip)
    {
        input_.Rewind();
        char mark[3];
        input_.Read(mark, skip);
    }

    void Bytes(qsizetype skip)
    {
        if (!input_.Compressed()) {
            bytes_.emplace(input_.Plain().sliced(skip), kMaxArticle);
            return;
        }
        SkipTo(skip);
        bytes_.emplace([this](char* out, qsizetype room) { return input_.Read(out, room); }, kMaxArticle);
    }

    void Utf16(QStringDecoder::Encoding encoding, qsizetype skip)
    {
        const QByteArrayView plain = input_.Plain();
        if (!input_.Compressed() && (plain.size() - skip) % 2 != 0)
            OddBytes();
        const bool native = encoding == QStringDecoder::Utf16LE && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        const QByteArrayView units = plain.sliced(qMin(skip, plain.size()));
        if (!input_.Compressed() && native && reinterpret_cast<quintptr>(units.data()) % alignof(char16_t) == 0) {
            // The units as they lie in the input, without a copy.
            units_.emplace(QStringView(reinterpret_cast<const char16_t*>(units.data()), units.size() / 2), kMaxArticle);
            return;
        }
        SkipTo(skip);
        if (native) {
            units_.emplace(
                [this](char16_t* out, qsizetype room) {
                    const qsizetype got = input_.Read(reinterpret_cast<char*>(out), room * 2);
                    if (got % 2 != 0)
                        OddBytes(); // fewer bytes come only at the end
                    return got / 2;
                },
                kMaxArticle);
            return;
        }
        // The decoder keeps what it has seen, so that pieces decode as the whole text would.
        decoder_ = QStringDecoder(encoding);
        units_.emplace(
            [this](char16_t* out, qsizetype room) {
                char bytes[1 << 16];
                qsizetype done = 0;
                while (done < room) {
                    const qsizetype want = qMin<qsizetype>((room - done) * 2, sizeof bytes);
                    const qsizetype got = input_.Read(bytes, want);
                    done = reinterpret_cast<char16_t*>(decoder_.appendToBuffer(
                               reinterpret_cast<QChar*>(out + done), QByteArrayView(bytes, got)))
                        - out;
                    if (got < want) {
                        if (got % 2 != 0)
                            OddBytes();
                        break;
                    }
                }
                return done;
            },
            kMaxArticle);
    }

    [[noreturn]] void OddBytes() const
    {
        throw BuildError(QStringLiteral("%1: UTF-16 text with an odd number of bytes (truncated?)").arg(Path()));
    }

    bool Checked(qint64 number, bool tooLong)
    {
        number_ = number;
        if (tooLong)
            throw BuildError(
                QStringLiteral("%1:%2: a line longer than %3 MiB").arg(Path()).arg(number).arg(kMaxArticle >> 20));
        return true;
    }

    InputStream& input_;
    std::optional<LineSplitter<char>> bytes_;
    std::optional<LineSplitter<char16_t>> units_;
    QStringDecoder decoder_;
    QString decoded_;
    QStringDecoder cp1251_ { "Windows-1251", QStringDecoder::Flag::Stateless };
    QStringView line_;
    qint64 number_ = 0;
    bool windows1251_ = false;
};

// Takes {{comments}} out of lines, which they may span.
class CommentStripper {
public:
    QStringView Strip(QStringView line, qint64 number)
    {
        if (!open_ && !line.contains(u"{{"))
            return line;
        // A comment that spans lines joins the text before it and the text after it into one
        // line, which keeps the first one's indentation: "\t[m1]a {{...\n\t...}}[/m]" is one body
        // line, and the second part is neither a headword nor a line of its own.
        out_ = pending_;
        pending_.clear();
        for (qsizetype i = 0; i < line.size();) {
            if (open_) {
                const qsizetype close = line.indexOf(u"}}", i);
                if (close < 0)
                    break;
                open_ = false;
                i = close + 2;
            } else if (line[i] == u'\\' && i + 1 < line.size()) {
                out_.append(line.sliced(i, 2));
                i += 2;
            } else if (line[i] == u'{' && i + 1 < line.size() && line[i + 1] == u'{') {
                open_ = true;
                openedAt_ = number;
                i += 2;
            } else {
                out_.append(line[i++]);
            }
        }
        if (open_) {
            pending_ = out_;
            return {};
        }
        return out_;
    }

    // Raises BuildError when a comment is still open at the end of the file.
    void Finish(const QString& path) const
    {
        if (open_)
            throw BuildError(QStringLiteral("%1:%2: {{ comment is not closed").arg(path).arg(openedAt_));
    }

private:
    QString out_;
    QString pending_; // the text before a comment that is still open
    bool open_ = false;
    qint64 openedAt_ = 0;
};

bool SafeUrl(QStringView url)
{
    for (const char* scheme : { "http://", "https://", "ftp://", "mailto:" })
        if (url.startsWith(QLatin1StringView(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

struct OpenTag {
    QString name;
    QString close;
};

class BodyConverter {
public:
    BodyConverter(QStringView line, QStringView headword, int& sections,
        const dsl::Abbreviations* abbreviations = nullptr, bool inlineText = false)
        : line_(line)
        , headword_(headword)
        , sections_(sections)
        , abbreviations_(abbreviations)
        , inline_(inlineText)
    {
    }

    QString Run()
    {
        out_.reserve(line_.size() + 32);
        // A line is a block of its own; one that opens with a margin tag is already one.
        const bool block
            = !inline_ && !(line_.startsWith(u"[m") && line_.size() > 2 && (line_[2] == u']' || line_[2].isDigit()));
        if (block)
            out_.append(u"<div>");
        for (i_ = 0; i_ < line_.size(); ++i_) {
            const QChar c = line_[i_];
            if (c == u'\\' && i_ + 1 < line_.size()) {
                AppendEscapedHtml(out_, line_.sliced(++i_, 1));
            } else if (c == u'[') {
                Tag();
            } else if (c == u'<' && line_.sliced(i_).startsWith(u"<<")) {
                // Once no >> follows, none follows a later << either: look no further.
                const qsizetype close = i_ >= noCloseFrom_ ? -1 : line_.indexOf(u">>", i_ + 2);
                if (close < 0) {
                    noCloseFrom_ = qMin(noCloseFrom_, i_);
                    out_.append(u"&lt;");
                    continue;
                }
                out_.append(LookupLink(Unescape(line_.sliced(i_ + 2, close - i_ - 2))));
                i_ = close + 1;
            } else if (c == u'~') {
                AppendEscapedHtml(out_, headword_);
                if (out_.size() > kMaxArticle)
                    throw BuildError(QStringLiteral("an article longer than %1 MiB").arg(kMaxArticle >> 20));
            } else {
                AppendEscapedHtml(out_, line_.sliced(i_, 1));
            }
        }
        while (!open_.empty())
            Pop();
        if (block)
            out_.append(u"</div>");
        return out_;
    }

private:
    static QString Unescape(QStringView text)
    {
        QString out;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (text[k] == u'\\' && k + 1 < text.size())
                ++k;
            out.append(text[k]);
        }
        return out;
    }

    // The end of the tag that opens at i_, or -1 when the bracket is text.
    qsizetype TagEnd() const
    {
        for (qsizetype k = i_ + 1; k < line_.size(); ++k) {
            if (line_[k] == u'\\')
                ++k;
            else if (line_[k] == u']')
                return k;
            else if (line_[k] == u'[')
                return -1;
        }
        return -1;
    }

    void Pop()
    {
        out_.append(open_.back().close);
        --openCount_[open_.back().name];
        open_.pop_back();
    }

    // Skips from i_ to the end of the closing tag of name, or to the end of the line.
    QStringView SkipTo(QStringView name)
    {
        const QString closing = QStringLiteral("[/") + name.toString() + u']';
        const qsizetype start = i_ + 1;
        const qsizetype at = line_.indexOf(closing, start);
        if (at < 0) {
            i_ = line_.size();
            return line_.sliced(start);
        }
        i_ = at + closing.size() - 1;
        return line_.sliced(start, at - start);
    }

    void Tag()
    {
        const qsizetype end = TagEnd();
        if (end < 0) {
            out_.append(u'[');
            return;
        }
        const QStringView inside = line_.sliced(i_ + 1, end - i_ - 1).trimmed();
        i_ = end;
        const bool closing = inside.startsWith(u'/');
        const QStringView tag = closing ? inside.sliced(1).trimmed() : inside;
        const qsizetype blank = tag.indexOf(u' ');
        QString name = (blank < 0 ? tag : tag.first(blank)).toString();
        const QStringView argument = blank < 0 ? QStringView() : tag.sliced(blank + 1).trimmed();
        if (name.size() == 2 && name[0] == u'm' && name[1].isDigit())
            name = QStringLiteral("m") + name[1];
        const QString family = name.startsWith(u'm') && name.size() <= 2 ? QStringLiteral("m") : name;

        if (closing) {
            // A tag that is not open closes nothing; finding that out must not walk the open ones,
            // or a line of many of each would take quadratic time.
            if (openCount_.value(family) == 0)
                return;
            for (size_t k = open_.size(); k-- > 0;) {
                if (open_[k].name == family) {
                    while (open_.size() > k)
                        Pop();
                    return;
                }
            }
            return; // a closing tag that closes nothing
        }
        if (name == u"s" || name == u"video") {
            SkipTo(name); // sound and video are not shown
            return;
        }
        if (name == u"ref") {
            out_.append(LookupLink(Unescape(SkipTo(name))));
            return;
        }
        if (name == u"url") {
            const QString url = Unescape(SkipTo(name)).trimmed();
            if (SafeUrl(url)) {
                out_.append(u"<a href=\"");
                AppendEscapedHtml(out_, url, true);
                out_.append(u"\">");
                AppendEscapedHtml(out_, url);
                out_.append(u"</a>");
            } else {
                AppendEscapedHtml(out_, url);
            }
            return;
        }
        QString open;
        QString close;
        if (name == u"b" || name == u"i" || name == u"u" || name == u"sub" || name == u"sup") {
            open = u'<' + name + u'>';
            close = QStringLiteral("</") + name + u'>';
        } else if (name == u"c") {
            const QString colour = SafeColour(argument) ? argument.toString() : QStringLiteral("green");
            open = QStringLiteral("<font color=\"%1\">").arg(colour);
            close = QStringLiteral("</font>");
        } else if (family == u"m") {
            const int level = name.size() == 2 ? name[1].digitValue() : 1;
            open = QStringLiteral("<div style=\"margin-left:%1em\">").arg(level);
            close = QStringLiteral("</div>");
        } else if (name == u"p") {
            open = QStringLiteral("<i><font color=\"green\">");
            // A label the abbreviations file explains has its expansion as a tooltip.
            if (abbreviations_) {
                const qsizetype end = line_.indexOf(u"[/p]", i_ + 1);
                const QString label = Unescape(line_.sliced(i_ + 1, (end < 0 ? line_.size() : end) - i_ - 1)).trimmed();
                if (const auto found = abbreviations_->constFind(label); found != abbreviations_->cend()) {
                    open = QStringLiteral("<i><font color=\"green\" title=\"");
                    AppendEscapedHtml(open, *found, true);
                    open.append(u"\">");
                }
            }
            close = QStringLiteral("</font></i>");
        } else if (name == u"ex") {
            open = QStringLiteral("<font color=\"#555555\">");
            close = QStringLiteral("</font>");
        } else if (name == u"com") {
            open = QStringLiteral("<font color=\"#808080\">");
            close = QStringLiteral("</font>");
        } else if (name == u"*") {
            // Secondary text: folded away behind a link that the page's pod_cat script unfolds.
            const QString id = QStringLiteral("more%1").arg(++sections_);
            open = QStringLiteral("<span class=\"line\" onclick=\"pod_cat('%1')\">\u00BB</span>"
                                  "<span id=\"%1\" class=\"zag\" style=\"display:none\"> ")
                       .arg(id);
            close = QStringLiteral("</span>");
        } else if (name == u"'") {
            close = QStringLiteral("\u0301"); // the stress mark over the letter just closed
        }
        // [trn], [!trs], [lang], [t] and the unknown ones keep their text and add nothing.
        open_.push_back({ family, close });
        ++openCount_[family];
        out_.append(open);
    }

    QStringView line_;
    QStringView headword_;
    int& sections_;
    const dsl::Abbreviations* abbreviations_;
    bool inline_;
    qsizetype i_ = 0;
    QString out_;
    std::vector<OpenTag> open_;
    QHash<QString, qsizetype> openCount_; // of open_, by name
    qsizetype noCloseFrom_ = std::numeric_limits<qsizetype>::max();
};

// An @ sub-entry: a headword inside a card's body, with the body lines up to the next @, which
// are a part of the card's body.
struct SubEntry {
    dsl::Headword headword;
    qint64 line;
    qint64 start = 0; // in the card's body, in bytes
    qint64 bytes = 0;
    qint64 units = 0; // UTF-16 code units
};

// A card's body is kept as UTF-8, the builder's own form, as it is read: a card may be as long as
// a whole dictionary, and is held once.
struct Card {
    std::vector<std::pair<dsl::Headword, qint64>> headwords; // with their line numbers
    qint64 units = 0; // of the body, in UTF-16 code units
    bool hasBody = false;
    int sections = 0;
    std::vector<SubEntry> subEntries;
    bool inSubEntry = false;
};

// Appends a piece of a card's body (a line's HTML, a sub-entry's heading) as UTF-8. Each piece
// is encoded by itself: a lone surrogate ending one line is not paired with one opening the next.
void AppendUtf8(QByteArray& body, QStringView html)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype at = body.size();
    body.resize(at + encoder.requiredSpace(html.size()));
    char* const end = encoder.appendToBuffer(body.data() + at, html);
    body.resize(end - body.constData());
}

} // namespace

namespace dsl {

Headword ParseHeadword(QStringView line)
{
    Headword h;
    // The headword's text in pieces, every other one an optional (…) part.
    std::vector<QString> pieces(1);
    int unsorted = 0;
    bool optional = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size()) {
            c = line[++i];
        } else if (c == u'{') {
            ++unsorted;
            continue;
        } else if (c == u'}' && unsorted > 0) {
            --unsorted;
            continue;
        } else if (unsorted == 0 && (c == u'(' ? !optional : c == u')' && optional)) {
            optional = !optional;
            pieces.emplace_back();
            h.display.append(c);
            continue;
        }
        h.display.append(c);
        if (unsorted == 0)
            pieces.back().append(c);
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            h.markup.append(line.sliced(i++, 2));
        else if (line[i] != u'{' && line[i] != u'}')
            h.markup.append(line[i]);
    }
    h.markup = h.markup.trimmed();
    if (optional) {
        // A '(' that is never closed is text.
        const QString rest = pieces.back();
        pieces.pop_back();
        pieces.back() += u'(' + rest;
    }
    // Every choice of the optional parts, all of them first; with many parts only all and none,
    // so that a headword line cannot make more than a few entries.
    const qsizetype parts = qsizetype(pieces.size() / 2);
    const quint32 all = (quint32(1) << qMin<qsizetype>(parts, 31)) - 1;
    std::vector<quint32> choices;
    if (parts <= 4) {
        for (quint32 mask = all + 1; mask-- > 0;)
            choices.push_back(mask);
    } else {
        choices = { all, 0 };
    }
    for (const quint32 mask : choices) {
        QString spelling;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (k % 2 == 0 || (mask & (quint32(1) << qMin<size_t>(k / 2, 31))) != 0 || (parts > 4 && mask == all))
                spelling += pieces[k];
        }
        // Taking out a part can leave blanks at the ends or doubled inside.
        spelling = spelling.simplified();
        if (!spelling.isEmpty() && !h.variants.contains(spelling))
            h.variants.append(spelling);
    }
    h.headword = h.variants.value(0);
    h.display = h.display.simplified();
    return h;
}

QString BodyLineToHtml(QStringView line, QStringView headword, int& sections, const Abbreviations* abbreviations)
{
    return BodyConverter(line, headword, sections, abbreviations).Run();
}

QString HeadwordToHtml(const Headword& headword)
{
    int sections = 0;
    return BodyConverter(headword.markup, headword.headword, sections, nullptr, true).Run();
}

QString ExpandTilde(QStringView line, QStringView headword)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            out.append(line.sliced(i++, 2));
        } else if (line[i] == u'~') {
            // The headword's characters that a headword line would read as markup, escaped.
            for (const QChar c : headword) {
                if (QStringView(u"\\{}()[]~@#").contains(c))
                    out.append(u'\\');
                out.append(c);
            }
        } else {
            out.append(line[i]);
        }
    }
    return out;
}

} // namespace dsl

namespace {

// A body line's text without its tags, for a tooltip.
QString PlainText(QStringView line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            out.append(line[++i]);
        } else if (line[i] == u'[') {
            const qsizetype end = line.indexOf(u']', i);
            if (end < 0)
                out.append(line[i]);
            else
                i = end;
        } else {
            out.append(line[i]);
        }
    }
    return out.simplified();
}

// The labels and expansions of an abbreviations file: each card's headwords and its body as text.
dsl::Abbreviations ReadAbbreviations(const QString& path, qint64 maxInflated)
{
    InputStream input(path, maxInflated);
    DslLines lines(input);
    CommentStripper comments;
    dsl::Abbreviations out;
    QStringList labels;
    QString expansion;
    bool inBody = false;
    const auto flush = [&] {
        for (const QString& label : labels)
            if (!out.contains(label))
                out.insert(label, expansion);
        labels.clear();
        expansion.clear();
        inBody = false;
    };
    while (lines.Next()) {
        const QStringView line = comments.Strip(lines.Line(), lines.Number());
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line[0] == u' ' || line[0] == u'\t') {
            if (!expansion.isEmpty())
                expansion.append(u' ');
            expansion.append(PlainText(line.trimmed()));
            inBody = true;
            continue;
        }
        if (inBody)
            flush();
        labels.append(dsl::ParseHeadword(line).headword);
    }
    comments.Finish(path);
    flush();
    return out;
}

} // namespace

// Linear in the input: every line is split, decoded and converted in one pass over it (the
// converter looks at each character a bounded number of times, see BodyConverter), and a card's
// body is built once for all its headwords.
QString ImportDsl(const QString& path, DictionaryBuilder& builder, const QString& abbreviationsPath)
{
    std::optional<dsl::Abbreviations> abbreviations;
    QString abbreviationsFile = abbreviationsPath;
    if (abbreviationsFile.isEmpty()) {
        // NAME.dsl (or NAME.dsl.dz) is explained by NAME_abrv.dsl beside it.
        QString base = path;
        if (base.endsWith(QStringLiteral(".dz")))
            base.chop(3);
        if (base.endsWith(QStringLiteral(".dsl"), Qt::CaseInsensitive))
            base.chop(4);
        for (const char* suffix : { "_abrv.dsl", "_abrv.dsl.dz" })
            if (abbreviationsFile.isEmpty() && QFileInfo(base + QLatin1StringView(suffix)).isFile())
                abbreviationsFile = base + QLatin1StringView(suffix);
    }
    if (!abbreviationsFile.isEmpty())
        abbreviations = ReadAbbreviations(abbreviationsFile, builder.MaxInflated());
    const dsl::Abbreviations* labels = abbreviations ? &*abbreviations : nullptr;

    InputStream input(path, builder.MaxInflated());
    DslLines lines(input);
    if (lines.Windows1251())
        builder.AddNote(QStringLiteral("%1 is not UTF-8: read as Windows-1251").arg(path));
    CommentStripper comments;
    const int source = builder.AddSource(path, DictionaryBuilder::Unit::Line);
    QString name;
    Card card;
    QByteArray body; // the card's, UTF-8; its room is kept from card to card
    bool inHeader = true;

    const auto flush = [&]() {
        if (card.headwords.empty())
            return;
        if (!card.hasBody)
            throw BuildError(
                QStringLiteral("%1: the card of \"%2\" has no body lines")
                    .arg(builder.Where(source, card.headwords.front().second), card.headwords.front().first.display));
        // Every headword's article shares the one body; a headword shown otherwise than spelled
        // has its shown form between them.
        const DictionaryBuilder::BodyRef whole = builder.KeepBody(body, card.units);
        const auto add = [&](const dsl::Headword& h, const DictionaryBuilder::BodyRef& shared, qint64 at) {
            const QString shown = dsl::HeadwordToHtml(h);
            for (const QString& spelling : h.variants) {
                if (shown == EscapeHtml(spelling)) {
                    builder.AddWithBody(shared, spelling, source, at);
                    continue;
                }
                const QString full = QStringLiteral("<span class=\"zag\"> (") + shown + QStringLiteral(")</span>");
                builder.AddWithBody(shared, spelling, source, at, full);
            }
        };
        for (const auto& [h, at] : card.headwords)
            add(h, whole, at);
        for (const SubEntry& sub : card.subEntries)
            add(sub.headword, builder.PartOf(whole, sub.start, sub.bytes, sub.units), sub.line);
        card = Card();
    };

    while (lines.Next()) {
        const qint64 lineNumber = lines.Number();
        const QStringView line = comments.Strip(lines.Line(), lineNumber);
        if (line.trimmed().isEmpty())
            continue;
        if (inHeader && line.startsWith(u'#')) {
            if (line.startsWith(u"#NAME")) {
                name = line.sliced(5).trimmed().toString();
                if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                    name = name.mid(1, name.size() - 2);
            }
            continue;
        }
        inHeader = false;
        if (line[0] == u' ' || line[0] == u'\t') {
            if (card.headwords.empty())
                throw BuildError(
                    QStringLiteral("%1: a body line before any headword").arg(builder.Where(source, lineNumber)));
            const QStringView text = line.trimmed();
            if (text.startsWith(u'@')) {
                // "@ headword" opens a sub-entry, a lone "@" closes it; it is shown in the card
                // and is an entry of its own.
                const QStringView head = text.sliced(1).trimmed();
                card.inSubEntry = !head.isEmpty();
                if (card.inSubEntry) {
                    card.subEntries.push_back(
                        { dsl::ParseHeadword(dsl::ExpandTilde(head, card.headwords.front().first.headword)),
                            lineNumber });
                    const QString heading = QStringLiteral("<div><b>")
                        + dsl::HeadwordToHtml(card.subEntries.back().headword) + QStringLiteral("</b></div>");
                    AppendUtf8(body, heading);
                    card.units += heading.size();
                    card.subEntries.back().start = body.size();
                    card.hasBody = true;
                }
                continue;
            }
            try {
                const QString html
                    = dsl::BodyLineToHtml(text, card.headwords.front().first.headword, card.sections, labels);
                AppendUtf8(body, html);
                card.units += html.size();
                if (card.inSubEntry) {
                    SubEntry& sub = card.subEntries.back();
                    sub.bytes = body.size() - sub.start;
                    sub.units += html.size();
                }
                if (card.units > kMaxArticle)
                    throw BuildError(QStringLiteral("an article longer than %1 MiB").arg(kMaxArticle >> 20));
            } catch (const BuildError& e) {
                throw BuildError(QStringLiteral("%1: %2").arg(builder.Where(source, lineNumber), e.Message()));
            }
            card.hasBody = true;
            continue;
        }
        if (line.size() > kMaxHeadwordLine)
            throw BuildError(QStringLiteral("%1: a headword line longer than %2 MiB")
                                 .arg(builder.Where(source, lineNumber))
                                 .arg(kMaxHeadwordLine >> 20));
        if (card.hasBody)
            flush();
        // ~ in a later headword line stands for the card's first headword ("гаечный ~").
        card.headwords.push_back({ dsl::ParseHeadword(card.headwords.empty()
                                           ? line.toString()
                                           : dsl::ExpandTilde(line, card.headwords.front().first.headword)),
            lineNumber });
    }
    comments.Finish(path);
    flush();
    return name;
}

} // namespace brev
