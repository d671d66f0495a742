#include "HtmlText.h"

#include "DictionaryBuilder.h"
#include "LineSplitter.h"

#include "dictionary/Search.h"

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
            out.append(line[indent] == u' ' ? QStringView(u"&nbsp;") : QStringView(u"&nbsp;&nbsp;&nbsp;&nbsp;"));
        AppendEscapedHtml(out, line.sliced(indent));
    }
    if (text.endsWith(u'\n'))
        out.append(u"<br>");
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
            return { start.toString(), RestOfLineToHtml(text.sliced(head.size())) };
        }
    }
    if (foldedKey && !head.isEmpty()) {
        const qsizetype nl = text.indexOf(u'\n');
        const QStringView firstLine = nl < 0 ? text : text.first(nl);
        const qsizetype length = FoldedPrefix(firstLine, FoldDictdKey(head));
        const QStringView spelled = text.first(length);
        if (length > 0 && !spelled.contains(u'<') && !spelled.contains(QChar(0x2030)))
            return { spelled.toString(), RestOfLineToHtml(text.sliced(length)) };
    }
    return { head.toString(), QStringLiteral("<br>") + PlainTextToHtml(text) };
}

} // namespace brev
