/*
 * Returns the application icon from the icon sets as the program picture.
 */
#include "app/Resources.h"

#include "views/IconSets.h"

namespace marl {

QIcon ProgramIcon() {
    return AppIcon();
}

}  // namespace marl
