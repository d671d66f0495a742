#include "HtmlText.h"

#include "DictionaryBuilder.h"
#include "LineSplitter.h"

#include "dictionary/Search.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

namespace brev {

void AppendEscapedHtml(QString& out, QStringView text, bool attribute)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = nullptr;
        switch (c) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'"':
            entity = attribute ? "&quot;" : nullptr;
            break;
        default:
            break;
        }
        if (!entity)
            continue;
        out.append(text.sliced(from, i - from));
        out.append(QLatin1StringView(entity));
        from = i + 1;
    }
    out.append(text.sliced(from));
}

QString EscapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size());
    AppendEscapedHtml(out, text);
    return out;
}

QString PlainTextToHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    LineSplitter<char16_t> lines(text);
    while (lines.Next()) {
        if (lines.Number() > 1)
            out.append(u"<br>");
        const QStringView line = lines.Line();
        qsizetype indent = 0;
        for (; indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'); ++indent)
            // U+00A0 itself rather than &nbsp;: one unit for six, in memory and in the article file.
            out.append(line[indent] == u' ' ? QStringView(u"\u00A0") : QStringView(u"\u00A0\u00A0\u00A0\u00A0"));
        AppendEscapedHtml(out, line.sliced(indent));
    }
    if (text.endsWith(u'\n'))
        out.append(u"<br>");
    return out;
}

bool SafeColour(QStringView colour)
{
    if (colour.isEmpty() || colour.size() > 32)
        return false;
    for (QChar c : colour)
        if (!(c.isLetterOrNumber() || c == u'#') || c.unicode() > 0x7F)
            return false;
    return true;
}

namespace {

// One Pango attribute as CSS, or nothing when its value is not one Pango knows.
QString PangoStyle(QStringView name, QStringView value)
{
    static const QStringList kWeights = { QStringLiteral("ultralight"), QStringLiteral("light"),
        QStringLiteral("normal"), QStringLiteral("bold"), QStringLiteral("ultrabold"), QStringLiteral("heavy") };
    static const char* const kCssWeights[] = { "200", "300", "normal", "bold", "800", "900" };
    static const QStringList kSizes = { QStringLiteral("xx-small"), QStringLiteral("x-small"), QStringLiteral("small"),
        QStringLiteral("medium"), QStringLiteral("large"), QStringLiteral("x-large"), QStringLiteral("xx-large"),
        QStringLiteral("smaller"), QStringLiteral("larger") };
    bool number = false;
    const int n = value.toInt(&number);
    if (name == u"foreground" || name == u"fgcolor" || name == u"color")
        return SafeColour(value) ? QStringLiteral("color:%1").arg(value) : QString();
    if (name == u"background" || name == u"bgcolor")
        return SafeColour(value) ? QStringLiteral("background-color:%1").arg(value) : QString();
    if (name == u"weight") {
        const qsizetype k = kWeights.indexOf(value.toString().toLower());
        if (k >= 0)
            return QStringLiteral("font-weight:%1").arg(QLatin1StringView(kCssWeights[k]));
        return number && n >= 100 && n <= 1000 ? QStringLiteral("font-weight:%1").arg(n) : QString();
    }
    if (name == u"style") {
        const QString v = value.toString().toLower();
        return v == u"normal" || v == u"italic" || v == u"oblique" ? QStringLiteral("font-style:%1").arg(v) : QString();
    }
    if (name == u"size" || name == u"font_size") {
        if (kSizes.contains(value.toString().toLower()))
            return QStringLiteral("font-size:%1").arg(value.toString().toLower());
        // Pango counts in thousandths of a point.
        return number && n > 0 && n <= 1024 * 200 ? QStringLiteral("font-size:%1pt").arg(double(n) / 1024) : QString();
    }
    if (name == u"underline") {
        const QString v = value.toString().toLower();
        if (v == u"none")
            return QStringLiteral("text-decoration:none");
        if (v == u"single" || v == u"double" || v == u"low" || v == u"error")
            return QStringLiteral("text-decoration:underline");
    }
    return {};
}

struct PangoTag {
    QStringView name;
    QString open; // as HTML; empty when the tag is not one to translate
    bool closing = false;
    bool selfClosing = false;
};

// The tag at text[at] ('<'), ending at `end` ('>'); its name and HTML.
PangoTag ParsePangoTag(QStringView tag)
{
    PangoTag t;
    QStringView inside = tag.sliced(1, tag.size() - 2).trimmed();
    if (inside.startsWith(u'/')) {
        t.closing = true;
        inside = inside.sliced(1).trimmed();
    }
    if (inside.endsWith(u'/')) {
        t.selfClosing = true;
        inside.chop(1);
    }
    qsizetype k = 0;
    while (k < inside.size() && inside[k].isLetter())
        ++k;
    t.name = inside.first(k);
    static const QStringList kKept
        = { QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("sub"),
              QStringLiteral("sup"), QStringLiteral("big"), QStringLiteral("small"), QStringLiteral("tt") };
    if (t.closing) {
        if (k == inside.size() && (kKept.contains(t.name.toString()) || t.name == u"span"))
            t.open = QStringLiteral("</%1>").arg(t.name);
        return t;
    }
    if (kKept.contains(t.name.toString())) {
        if (k == inside.size())
            t.open = QStringLiteral("<%1>").arg(t.name);
        return t;
    }
    if (t.name != u"span")
        return t;
    // name='value' or name="value" pairs; anything else makes the tag text.
    QStringList styles;
    QStringView rest = inside.sliced(k);
    for (;;) {
        rest = rest.trimmed();
        if (rest.isEmpty())
            break;
        const qsizetype eq = rest.indexOf(u'=');
        if (eq <= 0)
            return t;
        const QStringView name = rest.first(eq).trimmed();
        QStringView after = rest.sliced(eq + 1).trimmed();
        if (after.isEmpty() || (after[0] != u'"' && after[0] != u'\''))
            return t;
        const qsizetype close = after.indexOf(after[0], 1);
        if (close < 0)
            return t;
        const QString style = PangoStyle(name, after.sliced(1, close - 1).trimmed());
        if (!style.isEmpty())
            styles.append(style);
        rest = after.sliced(close + 1);
    }
    t.open = styles.isEmpty() ? QStringLiteral("<span>") : QStringLiteral("<span style=\"%1\">").arg(styles.join(u';'));
    return t;
}

} // namespace

QString PangoToHtml(QStringView markup)
{
    QString out;
    out.reserve(markup.size() + markup.size() / 8);
    std::vector<QStringView> open;
    QHash<QStringView, qsizetype> openCount;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == u'\n') {
            out.append(u"<br>");
        } else if (c == u'\r') {
            if (i + 1 >= markup.size() || markup[i + 1] != u'\n')
                out.append(u"<br>");
        } else if (c == u'&') {
            // An entity stays; a lone ampersand is escaped.
            qsizetype k = i + 1;
            if (k < markup.size() && markup[k] == u'#')
                ++k;
            while (k < markup.size() && k - i <= 10 && markup[k].isLetterOrNumber() && markup[k].unicode() < 0x80)
                ++k;
            if (k < markup.size() && markup[k] == u';' && k > i + 1) {
                out.append(markup.sliced(i, k + 1 - i));
                i = k;
            } else {
                out.append(u"&amp;");
            }
        } else if (c == u'<') {
            // A tag ends at the next '>', unless another '<' comes first; each character is looked
            // at once more at most.
            qsizetype end = i + 1;
            while (end < markup.size() && markup[end] != u'>' && markup[end] != u'<')
                ++end;
            if (end >= markup.size() || markup[end] != u'>') {
                out.append(u"&lt;");
                continue;
            }
            const PangoTag tag = ParsePangoTag(markup.sliced(i, end + 1 - i));
            if (tag.open.isEmpty()) {
                AppendEscapedHtml(out, markup.sliced(i, end + 1 - i));
            } else if (tag.closing) {
                if (openCount.value(tag.name) > 0) {
                    while (!open.empty()) {
                        const QStringView top = open.back();
                        open.pop_back();
                        --openCount[top];
                        out.append(QStringLiteral("</%1>").arg(top));
                        if (top == tag.name)
                            break;
                    }
                }
            } else if (!tag.selfClosing) {
                out.append(tag.open);
                open.push_back(tag.name);
                ++openCount[tag.name];
            }
            i = end;
        } else if (c == u'>') {
            out.append(u"&gt;");
        } else {
            out.append(c);
        }
    }
    while (!open.empty()) {
        out.append(QStringLiteral("</%1>").arg(open.back()));
        open.pop_back();
    }
    return out;
}

QString LookupLink(QStringView word)
{
    const QStringView text = word.trimmed();
    QString out = QStringLiteral("<a class=\"ref\" href=\"brev-lookup:");
    // Letters beyond ASCII stay as they are (the web view encodes them when it reads the link):
    // percent-encoded, a Cyrillic word takes nine times the room in the article file. What would
    // end the attribute or change the address's meaning is encoded.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80
            || (u < 0x80 && (std::isalnum(int(u)) || QByteArrayView("-._~!$'()*+,;=:@/").contains(char(u))))) {
            out.append(c);
        } else {
            out.append(QStringLiteral("%%1").arg(uint(u), 2, 16, QChar(u'0')).toUpper());
        }
    }
    out.append(u"\">");
    AppendEscapedHtml(out, text);
    out.append(u"</a>");
    return out;
}

QString FoldDictdKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out.append(c.toLower());
        else if (c.isSpace() && !out.isEmpty() && !out.endsWith(u' '))
            out.append(u' ');
    }
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

namespace {

// How long the start of `line` is whose dictd folding is `key` and that ends before a blank or
// at the end of the line, or 0. Folds as it goes, so it looks at each character once.
qsizetype FoldedPrefix(QStringView line, const QString& key)
{
    QString folded;
    for (qsizetype i = 0; i < line.size() && folded.size() <= key.size() + 1; ++i) {
        const QChar c = line[i];
        if (c.isLetterOrNumber())
            folded.append(c.toLower());
        else if (c.isSpace() && !folded.isEmpty() && !folded.endsWith(u' '))
            folded.append(u' ');
        const bool boundary = i + 1 == line.size() || line[i + 1].isSpace();
        if (boundary && !c.isSpace() && QStringView(folded).trimmed() == key)
            return i + 1;
    }
    return 0;
}

// What follows a spelling on its line continues that line: it is not indented, the lines after are.
QString RestOfLineToHtml(QStringView rest)
{
    const qsizetype nl = rest.indexOf(u'\n');
    QStringView first = nl < 0 ? rest : rest.first(nl);
    if (first.endsWith(u'\r'))
        first.chop(1);
    QString out = EscapeHtml(first);
    if (nl >= 0)
        out += QStringLiteral("<br>") + PlainTextToHtml(rest.sliced(nl + 1));
    return out;
}

} // namespace

SpelledArticle ArticleFromPlainText(QStringView headword, QStringView definition, bool foldedKey)
{
    const QStringView head = TrimControl(headword);
    const QStringView text = TrimControl(definition);
    // The definition's own spelling opens the article when it is the headword in other case, and
    // when it stands alone (followed by a blank, a line break or nothing) and holds no markup.
    if (text.size() >= head.size() && !head.isEmpty()) {
        const QStringView start = text.first(head.size());
        const bool bounded = text.size() == head.size() || text[head.size()].isSpace();
        if (bounded && !start.contains(u'<')
            && DictionaryBuilder::StoredHeadword(start) == DictionaryBuilder::StoredHeadword(head)) {
            return { start.toString(), RestOfLineToHtml(text.sliced(head.size())), true };
        }
    }
    // Only a key that is itself folded can have lost its spelling: one with capitals, hyphens or
    // runs of blanks is the spelling (gcide's "Aard-vark").
    if (foldedKey && !head.isEmpty() && FoldDictdKey(head) == head) {
        const qsizetype nl = text.indexOf(u'\n');
        const QStringView firstLine = nl < 0 ? text : text.first(nl);
        const qsizetype length = FoldedPrefix(firstLine, FoldDictdKey(head));
        const QStringView spelled = text.first(length);
        // The spelling begins where the key does: a line that opens with a sign the folding drops
        // ("○, 〇" for 〇) is not the key's spelling.
        if (length > 0 && text.front().isLetterOrNumber() && !spelled.contains(u'<')
            && !spelled.contains(QChar(0x2030)))
            return { spelled.toString(), RestOfLineToHtml(text.sliced(length)), true };
    }
    return { head.toString(), QStringLiteral("<br>") + PlainTextToHtml(text), false };
}

namespace {

const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t c)
{
    const qsizetype at = QStringView(p, end).indexOf(QChar(c));
    return at < 0 ? end : p + at;
}

const char* FindUnit(const char* p, const char* end, char c)
{
    const void* at = std::memchr(p, c, size_t(end - p));
    return at ? static_cast<const char*>(at) : end;
}

template <typename Char> bool IsAsciiLetter(Char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The elements HTML never lets hold anything: no end tag follows them.
template <typename Char> bool IsVoidElement(const Char* name, qsizetype length)
{
    static constexpr const char* kVoid[] = { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "param", "source", "track", "wbr" };
    if (length > 6)
        return false;
    char lower[7] = {};
    for (qsizetype i = 0; i < length; ++i)
        lower[i] = char(name[i] | 0x20);
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* v) { return std::strcmp(v, lower) == 0; });
}

template <typename Char> int Depth(const Char* p, const Char* end)
{
    int depth = 0;
    int deepest = 0;
    while ((p = FindUnit(p, end, Char('<'))) != end) {
        ++p;
        if (p == end)
            break;
        if (*p == Char('/')) {
            depth = qMax(0, depth - 1);
            continue;
        }
        if (!IsAsciiLetter(*p))
            continue;
        const Char* name = p;
        while (p != end && (IsAsciiLetter(*p) || (*p >= Char('0') && *p <= Char('9'))))
            ++p;
        const bool isVoid = IsVoidElement(name, p - name);
        p = FindUnit(p, end, Char('>'));
        if (p == end)
            break;
        if (!isVoid && p[-1] != Char('/'))
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

} // namespace

int MarkupDepth(QStringView html)
{
    return Depth(html.utf16(), html.utf16() + html.size());
}

int MarkupDepth(QByteArrayView utf8)
{
    return Depth(utf8.data(), utf8.data() + utf8.size());
}

} // namespace brev
