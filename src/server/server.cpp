// The service: its settings, its route table, and the guards in front of every route.
#include "server/server.hpp"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/platform.hpp"
#include "platform/working_files.hpp"
#include "cells/limits.hpp"
#include "routes.hpp"
#include "uploads.hpp"
#include "update.hpp"

namespace server {

settings settings_from_environment() {
    settings s{.base = platform::resource_dir(),
               .downloads = platform::home_dir() + "/Downloads",
               .update_url = update_url_from_environment()};
    // A document that crashes the reader ends a child, not the service and its window.
    if (const std::string reader = platform::program_dir() + "/varneko-server"; ::access(reader.c_str(), X_OK) == 0)
        s.reader = reader;
    else
        std::fprintf(stderr, "varneko: %s missing; documents are read in the service\n", reader.c_str());
    // Uploads and page images are the user's own documents: they wait in a folder only this
    // user can read, where those of a process that died are cleared away now.
    _remove_stale_fallbacks();
    try {
        s.uploads = _private_upload_dir();
    } catch (const std::exception& e) {
        // Someone else may have taken the usual place first: a fresh folder then.
        std::fprintf(stderr, "varneko: %s\n", e.what());
        try {
            s.uploads = _fallback_upload_dir();
        } catch (const std::exception& again) {
            std::fprintf(stderr, "varneko: %s\n", again.what());
        }
    }
    // Where older versions or a failed start may have left uploads beside the programs.
    if (s.uploads.empty() || ::access(s.base.c_str(), W_OK) == 0) _remove_stale_uploads(s.base);
    if (!s.uploads.empty()) {
        _remove_stale_uploads(s.uploads);
        platform::set_working_root(s.uploads);
    }
    return s;
}

namespace {

const std::set<std::string> ROUTE_PATHS = {"/", "/api/version", "/api/extract",
                                           "/api/build", "/api/images", "/api/quit",
                                           "/api/read", "/api/progress", "/api/cancel", "/api/page"};

// A page open in the user's browser could otherwise post to us (uploads, saves into
// Downloads, quitting) or read us through DNS rebinding: only our own origin may.
bool from_our_origin(const httplib::Request& req) {
    const std::string port = std::to_string(PORT);
    const std::string host = req.get_header_value("Host");
    if (host != std::string(HOST) + ":" + port && host != "localhost:" + port) return false;
    if (!req.has_header("Origin")) return true;
    const std::string origin = req.get_header_value("Origin");
    return origin == "http://" + std::string(HOST) + ":" + port ||
           origin == "http://localhost:" + port;
}

// Any local account can reach the loopback port; the connection table names the owner of
// the client's socket, and only the account that started the service may use it.
bool from_our_user(const httplib::Request& req) {
    const auto uid = platform::tcp_client_uid(req.local_port, req.remote_port);
    if (!uid) std::fprintf(stderr, "varneko: connection from port %d not listed; refused\n", req.remote_port);
    return uid && *uid == ::geteuid();
}

void generic_error_page(httplib::Response& res) {
    static const std::map<int, std::string> titles = {
        {404, "Not Found"}, {405, "Method Not Allowed"}, {500, "Internal Server Error"}};
    auto it = titles.find(res.status);
    const std::string title = it == titles.end() ? "Error" : it->second;
    res.set_content("<!doctype html>\n<title>" + std::to_string(res.status) + " " + title +
                        "</title>\n<h1>" + title + "</h1>\n",
                    "text/html; charset=utf-8");
}

}  // namespace

std::unique_ptr<httplib::Server> make_server(const settings& s) {
    auto svr = std::make_unique<httplib::Server>();
    // Enough workers that idle or slow local clients cannot hold every one of them while the
    // page waits; short reads so that a stalled client lets its worker go soon.
    svr->new_task_queue = [] { return new httplib::ThreadPool(engine::limits::SERVICE_WORKERS); };
    svr->set_read_timeout(engine::limits::SERVICE_READ_TIMEOUT_S, 0);
    svr->set_write_timeout(engine::limits::SERVICE_READ_TIMEOUT_S, 0);
    svr->set_keep_alive_timeout(engine::limits::SERVICE_KEEP_ALIVE_S);
    svr->set_payload_max_length(s.max_upload ? s.max_upload : engine::limits::MAX_UPLOAD_BYTES);
    // The library's default shares the port (SO_REUSEPORT): a second copy would then start
    // and take some of the first one's requests. Binding must fail instead.
    svr->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!from_our_user(req)) {
            answer_error(res, 403, "Bu istek kabul edilmedi: servisi yalnızca onu başlatan kullanıcı kullanabilir.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (from_our_origin(req)) return httplib::Server::HandlerResponse::Unhandled;
        answer_error(res, 403, "Bu istek kabul edilmedi: yalnızca Varneko'nun kendi sayfası bu servise erişebilir.");
        return httplib::Server::HandlerResponse::Handled;
    });
    svr->Get("/", [s](const auto& req, auto& res) { index(s, req, res); });
    svr->Get("/api/version", [s](const auto& req, auto& res) { api_version(s, req, res); });
    // Uploads are streamed to their temporary file as they arrive, never held whole.
    svr->Post("/api/extract", [s](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& body) { api_extract(s, req, res, body); });
    svr->Post("/api/build", [s](const auto& req, auto& res) { api_build(s, req, res); });
    svr->Post("/api/images", [s](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& body) { api_images(s, req, res, body); });
    svr->Post("/api/quit", [](const auto& req, auto& res) { api_quit(req, res); });
    svr->Post("/api/read",
              [s](const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& body) { api_read(s, req, res, body); });
    svr->Get("/api/progress", [](const auto& req, auto& res) { api_progress(req, res); });
    svr->Post("/api/cancel", [](const auto& req, auto& res) { api_cancel(req, res); });
    svr->Get("/api/page", [](const auto& req, auto& res) { api_page(req, res); });

    // The library answers 404 for a known path asked with another method: make it 405.
    svr->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404 && ROUTE_PATHS.count(req.path)) {
            res.status = 405;
            const bool get =
                req.path == "/" || req.path == "/api/version" || req.path == "/api/progress" ||
                req.path == "/api/page";
            res.set_header("Allow", get ? "GET, HEAD" : "POST");
        }
        if (res.body.empty()) generic_error_page(res);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // An uncaught failure is the generic, non-JSON 500, and its message stays inside.
    svr->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.headers.clear();
        generic_error_page(res);
    });
    return svr;
}

bool run_service(const settings& s) {
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Page images and their copies (tens of MB each) come from the system and go back to it
    // when freed. Left to malloc, the mmap threshold climbs after the first one, and each
    // worker thread's arena then keeps its own ~50 MB for good.
    ::mallopt(M_MMAP_THRESHOLD, engine::limits::SERVICE_MMAP_THRESHOLD);
    auto svr = make_server(s);
    return svr->listen(HOST, PORT);
}

}  // namespace server
