#include "TsvImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "InputFile.h"

namespace brev {

namespace {

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n' || next == u't' || next == u'\\') {
                out.append(next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : QChar(u'\\'));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

}  // namespace

void ImportTsv(const QString& path, DictionaryBuilder& builder)
{
    const QString text = DecodeUtf8Strict(ReadInputFile(path), path);
    const int source = builder.AddSource(path, DictionaryBuilder::Unit::Line);
    const QStringView all(text);
    qint64 lineNumber = 0;
    qsizetype from = 0;
    const QString blank = QStringLiteral(" ");
    while (from < all.size()) {
        ++lineNumber;
        qsizetype end = all.indexOf(u'\n', from);
        if (end < 0)
            end = all.size();
        QStringView line = all.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            throw BuildError(QStringLiteral("%1: no tab between headword and article").arg(builder.Where(source, lineNumber)));
        const QStringView article = line.sliced(tab + 1);
        if (article.contains(u'\\'))
            builder.Add(line.first(tab), Unescape(article), source, lineNumber, blank);
        else
            builder.Add(line.first(tab), article, source, lineNumber, blank);
    }
}

}  // namespace brev
