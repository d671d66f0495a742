#pragma once

#include <QString>
#include <QStringView>

namespace brev {

// An article's markup as readable text: tags removed, entities decoded, a line break where the
// markup breaks lines (br, p, div, li, tr, headings), runs of blanks folded, blank lines limited
// to one. Script and style content is dropped.
QString HtmlToPlainText(QStringView html);

} // namespace brev
