#include "Stemmer.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

Stemmer::Stemmer(const QString& folder, const QString& language)
{
    const QString aff = folder + u'/' + language + QStringLiteral(".aff");
    const QString dic = folder + u'/' + language + QStringLiteral(".dic");
    // Hunspell complains on stderr about a missing file; a missing dictionary is no fault here.
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
        return;
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    const QByteArray codec = CodecName(hunspell->get_dict_encoding());
    encoder_ = QStringEncoder(codec.constData());
    decoder_ = QStringDecoder(codec.constData());
    if (!encoder_.isValid() || !decoder_.isValid())
        return;
    hunspell_ = std::move(hunspell);
}

Stemmer::~Stemmer() = default;

QStringList Stemmer::DictionaryForms(QStringView word)
{
    if (!hunspell_ || word.isEmpty())
        return {};
    encoder_.resetState();
    const std::string encoded = QByteArray(encoder_.encode(word)).toStdString();
    // A word with letters the dictionary's code page lacks is no word of that dictionary.
    if (encoder_.hasError())
        return {};
    QStringList forms;
    const auto add = [&](const std::string& form) {
        decoder_.resetState();
        const QString text = decoder_.decode(QByteArrayView(form.data(), qsizetype(form.size())));
        if (!decoder_.hasError() && !text.isEmpty() && !forms.contains(text))
            forms.append(text);
    };
    if (hunspell_->spell(encoded))
        add(encoded);
    for (const std::string& stem : hunspell_->stem(encoded))
        add(stem);
    return forms;
}

} // namespace brev
