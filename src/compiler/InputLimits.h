#pragma once

#include <QtGlobal>

namespace brev {

// The longest line an importer reads: what one entry may need, and no more, so that a damaged or
// hostile input (a file of zeros, a line that never ends) is refused early instead of being held
// in memory. Counted in the input's bytes (code units for UTF-16).
inline constexpr qsizetype kMaxHeadwordLine = qsizetype(1) << 20; // 1 MiB
inline constexpr qsizetype kMaxArticle = qsizetype(64) << 20; // 64 MiB

// An article past either of these is absurd for a page: it may keep the viewer's renderer busy
// for good. The builder warns of it, and refuses it when strict. The size is the article's as the
// article file holds it (two bytes a UTF-16 unit); the depth is MarkupDepth's.
inline constexpr qint64 kMaxShownArticleBytes = qint64(4) << 20; // 4 MiB
inline constexpr int kMaxMarkupDepth = 256;

// The most a compressed input may inflate to: as large as an article file can be (its end offsets
// are 32-bit), so that a few kilobytes of gzip cannot make a build read without end.
inline constexpr qint64 kMaxInflated = qint64(4) << 30; // 4 GiB

} // namespace brev
