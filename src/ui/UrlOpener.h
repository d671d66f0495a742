#pragma once

#include <QUrl>

#include <functional>

namespace brev::ui {

// Opens an address with the desktop's default handler; true when the handler took it. Every
// address the program opens goes through this one seam, so tests can take the addresses instead
// of starting a browser.
using UrlOpenerFunction = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpenerFunction opener); // an empty opener restores the default
bool OpenUrl(const QUrl& url);

} // namespace brev::ui
