#include "Brevdict.h"
#include "brev/Version.h"

#include <QCoreApplication>
#include <QStringList>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // No application object: no command needs one, and making it costs a few milliseconds of a
    // lookup that is over in twenty. Arguments are UTF-8 on every Unix Qt supports.
    QCoreApplication::setApplicationName(QStringLiteral("brevdict"));
    QCoreApplication::setApplicationVersion(QLatin1String(brev::Version));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return brev::cli::Run(args, { std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1 });
}
