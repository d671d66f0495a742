/*
 * Builds a dictionary from a filled-in request instead of command-line arguments. BuildDictionary
 * reads each input into one DictionaryBuilder through the importer for the request's format, then
 * writes the files and returns the summary with the title. It catches nothing, so exceptions reach
 * the caller. InputFormatNamed and FormatName translate between the format names and the enum, and
 * must agree on the spelling.
 */
#include "BuildDictionary.h"

#include "DictdImporter.h"
#include "DslImporter.h"
#include "InputKind.h"
#include "StarDictImporter.h"
#include "TsvImporter.h"

namespace brev {

namespace {

// With no default label, a compiler that checks switches over enums can point out a format added
// later but not handled here.
QString FormatName(InputFormat format)
{
    switch (format) {
    case InputFormat::Tsv:
        return QStringLiteral("tsv");
    case InputFormat::Dsl:
        return QStringLiteral("dsl");
    case InputFormat::StarDict:
        return QStringLiteral("stardict");
    case InputFormat::Dictd:
        break;
    }
    return QStringLiteral("dictd");
}

} // namespace

// The match is exact and case-sensitive: "TSV" gives none.
std::optional<InputFormat> InputFormatNamed(QStringView name)
{
    if (name == u"tsv")
        return InputFormat::Tsv;
    if (name == u"dsl")
        return InputFormat::Dsl;
    if (name == u"stardict")
        return InputFormat::StarDict;
    if (name == u"dictd")
        return InputFormat::Dictd;
    return std::nullopt;
}

BuildResult BuildDictionary(const BuildRequest& request)
{
    const auto progress = [&](const QString& note) {
        if (request.options.progress)
            request.options.progress(note);
    };
    DictionaryBuilder builder;
    builder.SetOptions(request.options);
    builder.SetAddProgress(request.options.progress);
    BuildResult result;
    QStringList inputs = request.inputs;
    // A dictd dictionary may be named by its base, .index, .dict or .dict.dz, and by two of
    // them at once: each is read once.
    if (request.format == InputFormat::Dictd) {
        QStringList bases;
        for (const QString& input : inputs)
            if (!bases.contains(DictdBase(input)))
                bases.append(DictdBase(input));
        inputs = bases;
    }
    for (const QString& input : inputs) {
        CheckInputKind(FormatName(request.format), input);
        progress(QStringLiteral("reading %1").arg(input));
        QString found;
        switch (request.format) {
        case InputFormat::Tsv:
            ImportTsv(input, builder);
            break;
        case InputFormat::Dsl:
            found = ImportDsl(input, builder, request.abbreviations);
            break;
        case InputFormat::StarDict:
            found = ImportStarDict(input, builder);
            break;
        case InputFormat::Dictd:
            ImportDictd(input, builder);
            break;
        }
        // Keeps the first title that is not empty; the request's name, when given, replaces it
        // after the loop.
        if (result.title.isEmpty())
            result.title = found;
    }
    if (!request.name.isEmpty())
        result.title = request.name;
    result.summary = builder.Write(request.output, request.options);
    return result;
}

} // namespace brev
