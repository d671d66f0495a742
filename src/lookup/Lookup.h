#pragma once

#include "wordforms/WordForms.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace brev {

class Dictionary;
class Suggestions;

// Where a text to look up came from. The source picks the rules: what the search box does while
// typing is not what a double-click does.
enum class LookupSource {
    Typed, // the search box, as each key changes it
    List, // a headword picked in the word list
    DoubleClick, // a word double-clicked in the article
    ReferenceLink, // a cross-reference clicked in the article
    CommandLine, // brevdict lookup
    DBus, // another program, over the session bus
    Entered, // Enter in the search box, on a text the typing found nothing for
};

// What a lookup answers: an entry and the form step that found it, a miss, or nothing at all
// for a text that is not looked up (an empty or overlong selection).
struct LookupResult {
    enum class Kind { Hit, Miss, Refused };

    Kind kind = Kind::Refused;
    LookupSource source = LookupSource::Typed;
    // The text asked, trimmed of the code units up to U+0020 at both ends (as typed, for Typed).
    QString asked;
    // Hit: the entry, the text that found it (the asked text or one of its forms) and its step.
    qint32 entry = -1;
    QString form;
    FormStep step = FormStep::AsGiven;
    // Miss: the headwords the reader may have meant, best first (Suggestions), for every source
    // but Typed and List: typing misses at every key and must stay instant, and a list row is a
    // headword already.
    QStringList suggestions;

    bool Found() const { return kind == Kind::Hit; }
    bool Refused() const { return kind == Kind::Refused; }
};

// An entry ready to show: its headword, its article and the page the article view shows.
struct EntryPage {
    qint32 entry = -1;
    QString headword;
    QString article;
    QString page;
};

// The one place where a text is looked up, for every way into the program. QtCore only: the
// window, brevdict and tests call it alike.
//
// - Typed: the plain search, then the same keys on the Russian layout (WordForms::FindTyped);
//   never Hunspell, so typing stays instant.
// - List: the plain search only; the text is a headword.
// - DoubleClick, ReferenceLink, DBus, Entered: a selection trimmed and at most MaxLookupLength long (else
//   Refused), then the plain search and every word-forms step (WordForms::Find).
// - CommandLine: as a double-click, without the length limit.
//
// A miss from any source but Typed and List carries the suggestions (at most
// Suggestions::kDefaultLimit); a hit is the same whatever the source.
class LookupService {
public:
    explicit LookupService(std::unique_ptr<WordForms> forms = std::make_unique<WordForms>());
    ~LookupService();
    LookupService(const LookupService&) = delete;
    LookupService& operator=(const LookupService&) = delete;

    LookupResult Look(const Dictionary& dict, QStringView text, LookupSource source);
    // The text a lookup from this source searches for, or none when it refuses it; for a caller
    // with work of its own between the two (the double-click records the history first).
    static std::optional<QString> Accept(QStringView text, LookupSource source);

    // Reads the entry's article and composes its page. Raises the store's exceptions.
    static EntryPage Show(Dictionary& dict, qint32 entry);

    // The headwords a reader may have meant by a text that finds nothing. The index behind them is
    // built at the first call for a dictionary (a few milliseconds on a small one, a few hundred
    // per million headwords), never before: nothing on the way to the first page pays for it.
    QStringList Suggest(const Dictionary& dict, QStringView text, int limit);

    WordForms& Forms() { return *forms_; }

private:
    LookupResult WithSuggestions(const Dictionary& dict, LookupResult result);

    std::unique_ptr<WordForms> forms_;
    // The index of the dictionary last asked about; another dictionary gets one of its own.
    std::unique_ptr<Suggestions> suggestions_;
    const Dictionary* suggestionsOf_ = nullptr;
    qint32 suggestionsCount_ = -1;
};

} // namespace brev
