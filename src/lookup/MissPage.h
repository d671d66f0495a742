#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace brev {

// The page the article pane shows for a text that finds no entry: the text, said not found, and
// the headwords offered in its place as brev-lookup: links, which the view looks up as it looks up
// a cross-reference. The text comes from outside (a selection, another program) and is escaped.
//
// `searchUrl`, when given, adds a link that searches the articles for the text; empty, the page
// offers only the headwords.
QString ComposeMissPage(QStringView asked, const QStringList& suggestions, QStringView searchUrl = {});

} // namespace brev
