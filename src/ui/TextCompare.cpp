#include "TextCompare.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace brev::ui {

namespace {

// Opening a collator is costly; keep one for the locale it was made for and make a new one only
// when the user's locale has changed.
struct CachedCollator {
    QLocale locale;
    QCollator collator;
};

const QCollator& CollatorForUserLocale()
{
    static std::optional<CachedCollator> cached;
    const QLocale locale;
    if (!cached || cached->locale != locale) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        cached.emplace(CachedCollator { locale, std::move(collator) });
    }
    return cached->collator;
}

} // namespace

bool SameTextIgnoringCase(QStringView a, QStringView b)
{
    return CollatorForUserLocale().compare(a, b) == 0;
}

} // namespace brev::ui
