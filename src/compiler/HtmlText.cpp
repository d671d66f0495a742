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
        AppendEscapedHtml(out, lines.Line());
    }
    if (text.endsWith(u'\n'))
        out.append(u"<br>");
    return out;
}

SpelledArticle ArticleFromPlainText(QStringView headword, QStringView definition)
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
            return { start.toString(), PlainTextToHtml(text.sliced(head.size())) };
        }
    }
    return { head.toString(), QStringLiteral("<br>") + PlainTextToHtml(text) };
}

} // namespace brev
