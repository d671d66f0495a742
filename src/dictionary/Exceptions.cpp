/*
 * Builds the store's exceptions and the texts they carry. The static makers put a path, list index
 * or code into a fixed wording, and the file makers add the reason after the path. A failed letter
 * index read takes two steps: IoCodeFromErrno turns errno into a code, then EInOutError::FromCode
 * picks the message for it.
 */
#include "Exceptions.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace brev {

// message_ is declared before utf8_, so it is set first and utf8_ converts the member, not the
// moved-from parameter. what() points into utf8_, so that pointer lasts as long as the exception.
Exception::Exception(QString message)
    : message_(std::move(message))
    , utf8_(message_.toUtf8())
{
}

QString SystemErrorText(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

EFOpenError EFOpenError::ForPath(const QString& path, const QString& reason)
{
    // The two-argument arg fills both markers in one pass, so a "%2" within the path stays as
    // text.
    return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

EFCreateError EFCreateError::ForPath(const QString& path, int errnoValue)
{
    return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(QFileInfo(path).absoluteFilePath(), SystemErrorText(errnoValue)));
}

EStringListError EStringListError::OutOfBounds(qint64 index)
{
    return EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

EInOutError::EInOutError(int errorCode, QString message)
    : Exception(std::move(message))
    , ErrorCode(errorCode)
{
}

EInOutError EInOutError::FromCode(int errorCode)
{
    switch (errorCode) {
    case IoCode::ReadBeyondEnd:
        return EInOutError(errorCode, QStringLiteral("Read beyond end of file"));
    case IoCode::AccessDenied:
        return EInOutError(errorCode, QStringLiteral("File access denied"));
    case IoCode::TooManyOpenFiles:
        return EInOutError(errorCode, QStringLiteral("Too many open files"));
    case IoCode::FileNotFound:
        return EInOutError(errorCode, QStringLiteral("The specified file was not found"));
    default:
        return EInOutError(errorCode, QStringLiteral("I/O error %1").arg(errorCode));
    }
}

int IoCodeFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return IoCode::FileNotFound;
    case EACCES:
    case EPERM:
        // Both refusals give 5, which FromCode words as "File access denied".
        return IoCode::AccessDenied;
    case EMFILE:
    case ENFILE:
        return IoCode::TooManyOpenFiles;
    default:
        return errnoValue;
    }
}

} // namespace brev
