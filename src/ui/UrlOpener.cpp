/*
 * Sends addresses to a replaceable function kept in one static, or to QDesktopServices while none
 * is set.
 */
#include "UrlOpener.h"

#include <QDesktopServices>

namespace brev::ui {

namespace {

UrlOpenerFunction& Opener()
{
    static UrlOpenerFunction opener;
    return opener;
}

} // namespace

void SetUrlOpener(UrlOpenerFunction opener)
{
    Opener() = std::move(opener);
}

bool OpenUrl(const QUrl& url)
{
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace brev::ui
