#include "Brevdict.h"
#include "brev/Version.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("brevdict"));
    QCoreApplication::setApplicationVersion(QLatin1String(brev::Version));
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return brev::cli::Run(args, { std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1 });
}
