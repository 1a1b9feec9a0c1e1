// Kept apart: Xlib's macros (None, Status, Bool) clash with GoogleTest's names.
#include <X11/Xlib.h>

#include "app_harness.hpp"

namespace apptest {

// Sends the window a WM_DELETE_WINDOW client message over an X connection of its own, opened and
// closed within the call. True means only that Xlib could send the event, not that the window
// closed.
bool request_close(const std::string& win) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(win));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);  // flushes
    return sent != 0;
}

}  // namespace apptest
