// The string-to-integer conversion: any text, and for plain decimal texts the value strtoll gives.
#include "FuzzSupport.h"

#include "dictionary/Exceptions.h"
#include "dictionary/StrToInt.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <limits>

using namespace brev;

namespace {

// Turns a refused text into no value, so that callers can compare outcomes directly. Only
// EConvertError counts as a refusal; another exception escapes and ends the run.
std::optional<qint32> Convert(QStringView text)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError& e) {
        if (!e.Message().endsWith(QStringLiteral("'' is not a valid integer value")))
            fuzz::Fail("an unexpected message: " + e.Message().toStdString());
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes text: Latin-1 reaches digits and signs quickly,
    // UTF-16 reaches every code unit.
    const QByteArrayView rest(data + 1, qsizetype(size - 1));
    const QString text = data[0] & 1 ? fuzz::Utf16Text(rest) : QString::fromLatin1(rest);
    const std::optional<qint32> value = Convert(text);

    if (value) {
        // A refusal differs from the value as well, so this catches both a wrong number and an
        // error.
        if (Convert(QString::number(*value)) != value)
            fuzz::Fail("the value's own decimal form does not convert back");
        if (Convert(QStringLiteral("  ") + text) != value)
            fuzz::Fail("leading blanks change the value");
    }

    // \z, unlike $, does not allow a line break at the end, and [0-9] keeps out digits of other
    // scripts, so the match is plain ASCII that toLatin1 keeps whole.
    static const QRegularExpression decimal(QStringLiteral("\\A *[+-]?[0-9]+\\z"));
    if (decimal.match(text).hasMatch()) {
        const QByteArray ascii = text.trimmed().toLatin1();
        // strtoll sets errno on overflow but never clears it, so an old error would make a good
        // number look too large.
        errno = 0;
        const long long expected = std::strtoll(ascii.constData(), nullptr, 10);
        const bool fits = errno == 0 && expected >= std::numeric_limits<qint32>::min()
            && expected <= std::numeric_limits<qint32>::max();
        // Both must agree on whether the number fits, too: 2147483648 is fine for strtoll but
        // beyond qint32, so the conversion has to refuse it.
        if (fits != value.has_value() || (fits && *value != expected))
            fuzz::Fail("a decimal text converts to another value than strtoll gives");
    }
    return 0;
}
