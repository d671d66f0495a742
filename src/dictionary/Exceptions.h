#pragma once

#include <QString>

#include <exception>

namespace brev {

// The store reports every failure as an exception carrying the message the user sees. Each kind
// of failure has a class of its own, so a caller can tell them apart.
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

// A failed read of the letter index file; ErrorCode is one of IoCode's numbers, or the errno value
// of a failure IoCode has no number for.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, QString message);
    static EInOutError FromCode(int errorCode);
    int ErrorCode;
};

// The error codes the letter index reader reports; each has its own message ("Read beyond end of
// file" for ReadBeyondEnd, ...), and any other code reads "I/O error CODE".
namespace IoCode {
inline constexpr int FileNotFound = 2;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
} // namespace IoCode

// The IoCode of a POSIX errno value (ENOENT gives 2, EACCES gives 5, ...); an errno value without
// one is returned as it is.
int IoCodeFromErrno(int errnoValue);

// The system's text for an errno value, as the file-open messages append it.
QString SystemErrorText(int errnoValue);

} // namespace brev
