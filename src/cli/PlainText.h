#pragma once

// The plain-text rendering lives in the store, where the full-text index reads it too.
#include "dictionary/PlainText.h"

namespace brev::cli {
using brev::HtmlToPlainText;
} // namespace brev::cli
