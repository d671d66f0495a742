#pragma once

#include <QString>
#include <QStringView>

namespace brev {

// &, < and > as entities (and " when quoting an attribute).
void AppendEscapedHtml(QString& out, QStringView text, bool attribute = false);
QString EscapeHtml(QStringView text);

// Plain text as HTML: escaped, line breaks as <br>.
QString PlainTextToHtml(QStringView text);

// A headword and its article from a plain-text definition, as dictd and StarDict hold them. When
// the definition begins with the headword (a line such as "book /buk/"), that spelling opens the
// article and the rest follows; otherwise the headword opens it and the definition follows on the
// next line.
struct SpelledArticle {
    QString headword;
    QString body;
};
SpelledArticle ArticleFromPlainText(QStringView headword, QStringView definition);

} // namespace brev
