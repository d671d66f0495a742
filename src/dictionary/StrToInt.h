#pragma once

#include <QStringView>

namespace brev {

// Converts an end offset text, or any text, to an integer: leading blanks (U+0020 only), an optional sign,
// then decimal digits, or hexadecimal ones after "$", "x", "X", "0x" or "0X". Nothing may follow
// the digits. Raises EConvertError "''TEXT'' is not a valid integer value" for an empty text,
// any other character and a value outside the signed 32-bit range.
qint32 StrToInt(QStringView text);

} // namespace brev
