/*
 * Builds a new QIcon from the embedded SVG resource per call.
 */
#include "ProgramIcon.h"

namespace brev::ui {

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/brev/icons/brev.svg"));
}

} // namespace brev::ui
