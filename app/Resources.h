#pragma once
// The program's built-in artwork.

#include <QIcon>

namespace marl {

// The program picture (window, tray, About box), rendered from its vector artwork.
QIcon ProgramIcon();

}  // namespace marl
