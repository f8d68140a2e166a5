// Kept apart from the Qt code: Xlib's header defines names Qt also uses.
#include <X11/Xlib.h>

#include "platform/linux/LostConnection.h"

namespace platform::real {

namespace {
void (*lostHandler)() = nullptr;

int onIOError(Display*) {
    if (lostHandler)
        lostHandler();
    return 0;  // not reached: the handler ends the process
}
}  // namespace

void installXlibIOErrorHandler(void (*onLost)()) {
    lostHandler = onLost;
    XSetIOErrorHandler(onIOError);
}

}  // namespace platform::real
