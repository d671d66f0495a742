#pragma once

#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <string>

class Hunspell;

namespace brev {

// Hunspell's dictionary forms of a word, through a Hunspell dictionary (LANGUAGE.aff and
// LANGUAGE.dic in a folder) in whatever 8-bit or UTF-8 encoding its affix file declares.
class Stemmer {
public:
    // Loads the dictionary: a few hundred milliseconds and about 20 MB for Russian.
    // Without its two files, or with an encoding that cannot be converted, the stemmer is not
    // usable and knows no word; nothing is reported.
    explicit Stemmer(const QString& folder, const QString& language = QStringLiteral("ru_RU"));
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;

    bool Usable() const { return hunspell_ != nullptr; }

    // The word itself first when the dictionary knows it, then its stems in Hunspell's order,
    // each once. Empty for a word the dictionary cannot analyse or cannot spell in its encoding.
    QStringList DictionaryForms(QStringView word);
    // Hunspell's spelling suggestions for a word, in its order, each once: the words a few edits
    // away (its replacement table, its keyboard, a letter added, dropped or swapped, two words),
    // not those that only share letter groups with it. Some tens of milliseconds for a Russian
    // word. Empty where DictionaryForms would be.
    QStringList SpellingSuggestions(QStringView word);

private:
    // The word in the dictionary's encoding; none when it cannot be spelt there.
    std::optional<std::string> Encoded(QStringView word);
    // Appends the decoded text unless it is empty, undecodable or already there.
    void AddDecoded(const std::string& text, QStringList& out);

    std::unique_ptr<Hunspell> hunspell_;
    QStringEncoder encoder_;
    QStringDecoder decoder_;
};

} // namespace brev
