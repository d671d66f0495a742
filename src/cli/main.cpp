#include "Brevdict.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return brev::cli::Run(args, { std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1 });
}
