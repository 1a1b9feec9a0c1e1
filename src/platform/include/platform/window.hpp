// The app's own native window showing a web page (GTK 3 + WebKitGTK on Linux).
#pragma once

#include <string>

namespace platform {

struct window_options {
    std::string title;
    std::string url;
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
    std::string icon_path;  // left as it is when missing or no image
    std::string app_name;   // the name the desktop shows for the application
};

// Sets the application's display name and icon; each step swallows its own failures.
void brand_application(const std::string& app_name, const std::string& icon_path);
// Creates the window and runs its loop on the calling thread until the window is closed.
// Navigations away from the page's own origin open in the default browser instead. A close
// from the window manager first asks the page (`window.varnekoCloseRequest()`): when it answers
// true it asks the user itself and posts to `window.webkit.messageHandlers.varnekoClose` once
// the window may go; otherwise the window closes at once.
void run_window(const window_options& options);

}  // namespace platform
