#pragma once

#include <QString>

#include <exception>

namespace brev {

// The store reports every failure as an exception carrying the message the user sees.
// The class names follow the ones the viewer's users and scripts know from its error boxes.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The article file cannot be opened.
class EMMFError : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file "%s". %s"
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EFOpenError ForPath(const QString& path, const QString& reason);
};

// "Cannot create file "%s". %s"
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EFCreateError ForPath(const QString& path, int errnoValue);
};

// A text that is not an integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "List index out of bounds (%d)"
class EStringListError : public Exception {
public:
    using Exception::Exception;
    static EStringListError OutOfBounds(qint64 index);
};

// A failed read of the letter index file; ErrorCode is the platform's error number.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, QString message);
    static EInOutError FromCode(int errorCode);
    int ErrorCode;
};

// The error codes the letter index reader reports, with the classic numbers its messages carry.
namespace IoCode {
inline constexpr int FileNotFound = 2;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
} // namespace IoCode

// The classic I/O code for a POSIX errno value (ENOENT gives 2, EACCES gives 5, ...).
int IoCodeFromErrno(int errnoValue);

// The system's text for an errno value, as the file-open messages append it.
QString SystemErrorText(int errnoValue);

} // namespace brev
