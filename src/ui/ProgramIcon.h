#pragma once

#include <QIcon>

namespace brev::ui {

// The program's icon (an open book with the letter Б), built into the program as a resource and
// drawn at any size by Qt's SVG icon engine. Every window of the program carries it.
QIcon ProgramIcon();

} // namespace brev::ui
