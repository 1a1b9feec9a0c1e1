// The native window: a GTK window holding one WebKit view of the service's page. The view
// stays the app's own: addresses of other origins go to the default browser.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>

#include "platform/platform.hpp"
#include "platform/window.hpp"

namespace platform {

namespace {

// "scheme://host:port" of an address; the whole address when it has no path.
std::string origin_of(const std::string& url) {
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return url;
    const size_t path = url.find_first_of("/?#", scheme_end + 3);
    return url.substr(0, path);
}

bool same_origin(const std::string& url, const std::string& origin) {
    if (url.compare(0, origin.size(), origin) != 0) return false;
    return url.size() == origin.size() ||
           std::string("/?#").find(url[origin.size()]) != std::string::npos;
}

bool lower_prefix(const std::string& url, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
            return false;
    return true;
}

// Only what a browser or mail program is meant for leaves the window; file:, data:,
// javascript: and the like are dropped.
void hand_to_browser(const std::string& url) {
    if (lower_prefix(url, "http://") || lower_prefix(url, "https://") ||
        lower_prefix(url, "mailto:"))
        open_url(url);
}

struct view_state {
    std::string origin;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool closing = false;      // the window goes now, asking nothing more
    guint close_fallback = 0;  // closes anyway when the page never answers
};

// What the page answers when the window is asked to close: true when it has unsaved edits
// and asks the user itself, and later posts to the handler below to have the window closed.
// A page without the function (another page, an error page) has nothing to lose.
constexpr const char* CLOSE_QUESTION =
    "typeof window.varnekoCloseRequest === 'function' ? window.varnekoCloseRequest() === true : "
    "false";
constexpr const char* CLOSE_HANDLER = "varnekoClose";

void close_now(view_state* state) {
    if (state->closing) return;
    state->closing = true;
    if (state->close_fallback) g_source_remove(state->close_fallback);
    state->close_fallback = 0;
    gtk_widget_destroy(state->window);
}

gboolean on_close_unanswered(gpointer data) {
    auto* state = static_cast<view_state*>(data);
    state->close_fallback = 0;
    close_now(state);
    return G_SOURCE_REMOVE;
}

void on_close_answer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* state = static_cast<view_state*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool page_asks = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    if (state->close_fallback) g_source_remove(state->close_fallback);
    state->close_fallback = 0;
    if (!page_asks) close_now(state);
}

// The window manager's close (title bar button, Alt+F4): the page decides whether edits
// would be lost. The question is answered at once, so a page that stays silent for long
// is hung, and the window closes as it would without it.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<view_state*>(data);
    if (state->closing) return FALSE;
    if (!state->close_fallback)
        state->close_fallback = g_timeout_add_seconds(5, on_close_unanswered, state);
    webkit_web_view_evaluate_javascript(state->view, CLOSE_QUESTION, -1, nullptr, nullptr, nullptr,
                                        on_close_answer, state);
    return TRUE;
}

// The page has asked the user and may close: saved, or the edits given up.
void on_close_message(WebKitUserContentManager*, gpointer, gpointer data) {
    close_now(static_cast<view_state*>(data));
}

std::string request_uri(WebKitURIRequest* request) {
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    const auto* state = static_cast<const view_state*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
        // What the view cannot show would become a download.
        const std::string uri = request_uri(webkit_response_policy_decision_get_request(response));
        if (!same_origin(uri, state->origin)) hand_to_browser(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const std::string uri = request_uri(webkit_navigation_action_get_request(action));
    if (same_origin(uri, state->origin)) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        // A page of our own asked for a new window: there is only this one.
        webkit_web_view_load_uri(view, uri.c_str());
    } else {
        hand_to_browser(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    const auto* state = static_cast<const view_state*>(data);
    const std::string uri = request_uri(webkit_download_get_request(download));
    webkit_download_cancel(download);
    if (!same_origin(uri, state->origin)) hand_to_browser(uri);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
#ifdef NDEBUG
    return TRUE;  // no menu: nothing in it serves the user, and it offers navigation
#else
    return FALSE;
#endif
}

}  // namespace

void brand_application(const std::string& app_name, const std::string& icon_path) {
    // The program name becomes WM_CLASS and, with the desktop file of the same name, the
    // name and icon that task switchers show.
    std::string prgname;
    for (unsigned char c : app_name) prgname += static_cast<char>(std::tolower(c));
    if (!prgname.empty()) g_set_prgname(prgname.c_str());
    if (!app_name.empty()) {
        g_set_application_name(app_name.c_str());
        gdk_set_program_class(app_name.c_str());
    }
    if (!gtk_init_check(nullptr, nullptr)) return;
    GError* error = nullptr;
    if (!gtk_window_set_default_icon_from_file(icon_path.c_str(), &error) && error)
        g_error_free(error);
}

void run_window(const window_options& options) {
    gtk_init(nullptr, nullptr);  // exits with a message when there is no display

    static view_state state;
    state.origin = origin_of(options.url);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
    GdkGeometry hints{};
    hints.min_width = options.min_width;
    hints.min_height = options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (!options.icon_path.empty()) {
        GError* error = nullptr;
        if (!gtk_window_set_icon_from_file(GTK_WINDOW(window), options.icon_path.c_str(), &error) &&
            error)
            g_error_free(error);
    }

    // Nothing of the page is kept between launches.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &state);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, (std::string("script-message-received::") + CLOSE_HANDLER).c_str(),
                     G_CALLBACK(on_close_message), &state);
    webkit_user_content_manager_register_script_message_handler(content, CLOSE_HANDLER);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-ephemeral", TRUE, "web-context", context,
                                "user-content-manager", content, nullptr));
    g_object_unref(context);
    g_object_unref(content);
    state.window = window;
    state.view = WEBKIT_WEB_VIEW(view);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
#ifdef NDEBUG
    webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);

    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), &state);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.url.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
}

}  // namespace platform
