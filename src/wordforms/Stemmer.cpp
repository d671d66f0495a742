#include "Stemmer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <hunspell.hxx>

namespace brev {

namespace {

// Hunspell names some code pages its own way.
QByteArray CodecName(const std::string& hunspellEncoding)
{
    QByteArray name = QByteArray::fromStdString(hunspellEncoding).trimmed();
    if (name.startsWith("microsoft-"))
        name = "windows-" + name.mid(10);
    return name;
}

// Hunspell's last suggestion step compares the word with every word of the dictionary by the letter
// groups they share: a quarter of a second for Russian, for words further from the one asked than
// a slip of the fingers. A copy of the affix file with that step turned off (MAXNGRAMSUGS 0) is
// written for Hunspell to read; nothing else changes. The path of that copy, or none.
std::optional<QString> WithoutLetterGroupSuggestions(const QString& aff, const QTemporaryDir& scratch)
{
    QFile in(aff);
    if (!scratch.isValid() || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray copy;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (!line.trimmed().startsWith("MAXNGRAMSUGS"))
            copy += line + '\n';
    }
    copy += "MAXNGRAMSUGS 0\n";
    QFile out(scratch.filePath(QStringLiteral("suggest.aff")));
    if (!out.open(QIODevice::WriteOnly) || out.write(copy) != copy.size() || !out.flush())
        return std::nullopt;
    return out.fileName();
}

} // namespace

Stemmer::Stemmer(const QString& folder, const QString& language)
{
    const QString aff = folder + u'/' + language + QStringLiteral(".aff");
    const QString dic = folder + u'/' + language + QStringLiteral(".dic");
    // Hunspell complains on stderr about a missing file; a missing dictionary is no fault here.
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
        return;
    const QTemporaryDir scratch;
    const QString affToRead = WithoutLetterGroupSuggestions(aff, scratch).value_or(aff);
    auto hunspell
        = std::make_unique<Hunspell>(QFile::encodeName(affToRead).constData(), QFile::encodeName(dic).constData());
    const QByteArray codec = CodecName(hunspell->get_dict_encoding());
    encoder_ = QStringEncoder(codec.constData());
    decoder_ = QStringDecoder(codec.constData());
    if (!encoder_.isValid() || !decoder_.isValid())
        return;
    hunspell_ = std::move(hunspell);
}

Stemmer::~Stemmer() = default;

std::optional<std::string> Stemmer::Encoded(QStringView word)
{
    if (!hunspell_ || word.isEmpty())
        return std::nullopt;
    encoder_.resetState();
    std::string encoded = QByteArray(encoder_.encode(word)).toStdString();
    // A word with letters the dictionary's code page lacks is no word of that dictionary.
    if (encoder_.hasError())
        return std::nullopt;
    return encoded;
}

void Stemmer::AddDecoded(const std::string& text, QStringList& out)
{
    decoder_.resetState();
    const QString decoded = decoder_.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!decoder_.hasError() && !decoded.isEmpty() && !out.contains(decoded))
        out.append(decoded);
}

QStringList Stemmer::DictionaryForms(QStringView word)
{
    const std::optional<std::string> encoded = Encoded(word);
    if (!encoded)
        return {};
    QStringList forms;
    if (hunspell_->spell(*encoded))
        AddDecoded(*encoded, forms);
    for (const std::string& stem : hunspell_->stem(*encoded))
        AddDecoded(stem, forms);
    return forms;
}

QStringList Stemmer::SpellingSuggestions(QStringView word)
{
    const std::optional<std::string> encoded = Encoded(word);
    if (!encoded)
        return {};
    QStringList suggestions;
    for (const std::string& suggestion : hunspell_->suggest(*encoded))
        AddDecoded(suggestion, suggestions);
    return suggestions;
}

} // namespace brev
