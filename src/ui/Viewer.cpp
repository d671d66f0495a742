#include "Viewer.h"

#include "dictionary/Exceptions.h"
#include "dictionary/PageLinks.h"
#include "lookup/MissPage.h"

#include <utility>

namespace brev::ui {

Viewer::Viewer(std::unique_ptr<WordForms> forms)
    : dict_(std::make_unique<Dictionary>())
    , lookup_(std::move(forms))
{
}

Viewer::~Viewer() = default;

bool Viewer::BeginOpening(const QString& root)
{
    auto opening = std::make_unique<DictionaryOpening>(root);
    if (!opening->FilesFound()) {
        // The window still says whether the dictionary it did not find was indexed.
        dict_ = opening->LetterIndexOnly();
        return false;
    }
    opening->StartWordList();
    opening_ = std::move(opening);
    return true;
}

void Viewer::FinishOpening()
{
    // The list takes its place before the steps that may fail after it, as the window shows it.
    dict_ = std::exchange(opening_, nullptr)->WithWordList();
    // Said plainly, before the list pane would meet it as a row that does not exist.
    if (dict_->Count() == 0)
        throw brev::Exception(QStringLiteral("Список слов словаря пуст: %1").arg(dict_->WordListPath()));
    dict_->OpenArticleFile();
}

void Viewer::Close()
{
    dict_->WordList.Clear();
    dict_->CloseArticleFile();
}

const ListWindow& Viewer::MoveRowsTo(qint32 entry)
{
    listWindow_ = ListWindow(entry, dict_->Count());
    return listWindow_;
}

EntryPage Viewer::SelectRow(qint32 row)
{
    const qint32 entry = EntryOfRow(row);
    currentHeadword_ = Headword(entry);
    return LookupService::Show(*dict_, entry);
}

LookupResult Viewer::Look(QStringView text, LookupSource source)
{
    return lookup_.Look(*dict_, text, source);
}

QString Viewer::MissPage(const LookupResult& miss) const
{
    // A word that names no entry may still stand in the articles: the page offers that search.
    return ComposeMissPage(miss.asked, miss.suggestions, FullTextSearchLink(miss.asked));
}

} // namespace brev::ui
