#include "StringList.h"

#include "Exceptions.h"
#include "TextCodec.h"

namespace brev {

void StringList::LoadFromFile(const QString& path)
{
    SetText(DecodeText(ReadWholeFile(path)));
}

void StringList::SetText(QString text)
{
    const std::vector<LineSpan> spans = SplitLines(text);
    lines_.clear();
    lines_.reserve(spans.size());
    for (const LineSpan& s : spans)
        lines_.push_back({ quint32(s.start), quint32(s.length) });
    text_ = std::move(text);
}

void StringList::Clear()
{
    text_.clear();
    lines_.clear();
}

QStringView StringList::Strings(qint32 i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError::OutOfBounds(i);
    const Line& line = lines_[size_t(i)];
    return QStringView(text_).sliced(line.start, line.length);
}

QStringView StringList::Names(qint32 i) const
{
    const QStringView line = Strings(i);
    const qsizetype sep = line.indexOf(NameValueSeparator);
    return sep < 0 ? QStringView() : line.first(sep);
}

QStringView StringList::Values(qint32 i) const
{
    const QStringView line = Strings(i);
    const qsizetype sep = line.indexOf(NameValueSeparator);
    if (sep <= 0)
        return QStringView();
    return line.sliced(sep + 1);
}

} // namespace brev
