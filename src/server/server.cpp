// The service: its settings, its route table, and the guards in front of every route.
#include "server/server.hpp"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "cells/errors.hpp"
#include "cells/limits.hpp"
#include "platform/platform.hpp"
#include "platform/working_files.hpp"
#include "routes.hpp"
#include "update.hpp"
#include "uploads.hpp"

namespace server {

namespace {

// The last part of the Tesseract limit's lock file name.
constexpr const char* TESSERACT_LIMIT_NAME = "yerler";

}  // namespace

settings settings_from_environment() {
    settings s{.base = platform::resource_dir(),
               .downloads = platform::home_dir() + "/Downloads",
               .update_url = update_url_from_environment(),
               .port = port_from_environment()};
    // A document that crashes the reader ends a child, not the service and its window.
    if (const std::string reader = platform::program_dir() + "/varneko-server";
        ::access(reader.c_str(), X_OK) == 0)
        s.reader = reader;
    else
        std::fprintf(stderr, "varneko: %s missing; documents are read in the service\n",
                     reader.c_str());
    // Uploads and page images are the user's own documents: they wait in a folder only this
    // user can read, where those of a process that died are cleared away now.
    remove_stale_fallbacks();
    try {
        s.uploads = private_upload_dir();
    } catch (const std::exception& e) {
        // Someone else may have taken the usual place first: a fresh folder then.
        std::fprintf(stderr, "varneko: %s\n", e.what());
        try {
            s.uploads = fallback_upload_dir();
        } catch (const std::exception& again) {
            std::fprintf(stderr, "varneko: %s\n", again.what());
        }
        cells::log_failure("Yüklemeler için özel klasör kurulamadı, " +
                               (s.uploads.empty() ? s.base : s.uploads) + " kullanılıyor",
                           cells::current_reason());
    }
    // Where older versions or a failed start may have left uploads beside the programs.
    if (s.uploads.empty() || ::access(s.base.c_str(), W_OK) == 0) remove_stale_uploads(s.base);
    if (!s.uploads.empty()) {
        remove_stale_uploads(s.uploads);
        platform::set_working_root(s.uploads);
        // Made by the first Tesseract run, named as a working file of ours so that a later start
        // clears it after a kill, and removed with the uploads on every other way out.
        s.tesseract_limit =
            s.uploads + "/_tmp_tesseract_" + platform::owner_tag() + "_" + TESSERACT_LIMIT_NAME;
        track_upload(s.tesseract_limit);
    }
    return s;
}

namespace {

using plain_handler = void (*)(const settings&, const httplib::Request&, httplib::Response&);
// Uploads are streamed to their temporary file as they arrive, never held whole.
using upload_handler = void (*)(const settings&, const httplib::Request&, httplib::Response&,
                                const httplib::ContentReader&);

template <void (*handle)(const httplib::Request&, httplib::Response&)>
void without_settings(const settings&, const httplib::Request& req, httplib::Response& res) {
    handle(req, res);
}

// Every route the service answers. Registration, the 405 for another method and its Allow
// header are all read from here.
struct route {
    bool get;  // GET (and so HEAD); else POST
    const char* path;
    std::variant<plain_handler, upload_handler> handle;
};
const route ROUTES[] = {
    {true, "/", server::index},
    {true, "/api/version", api_version},
    {false, "/api/extract", api_extract},
    {false, "/api/build", api_build},
    {false, "/api/images", api_images},
    {false, "/api/quit", without_settings<api_quit>},
    {false, "/api/read", api_read},
    {true, "/api/progress", without_settings<api_progress>},
    {false, "/api/cancel", without_settings<api_cancel>},
    {true, "/api/page", without_settings<api_page>},
};

void register_routes(httplib::Server& svr, const settings& s) {
    for (const route& r : ROUTES) {
        if (const auto* upload = std::get_if<upload_handler>(&r.handle)) {
            svr.Post(r.path, [s, h = *upload](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& body) {
                h(s, req, res, body);
            });
            continue;
        }
        const auto handler = [s, h = std::get<plain_handler>(r.handle)](const httplib::Request& req,
                                                                        httplib::Response& res) {
            h(s, req, res);
        };
        if (r.get)
            svr.Get(r.path, handler);
        else
            svr.Post(r.path, handler);
    }
}

// The methods a known path takes, as an Allow header says them; empty for an unknown path.
std::string allowed_methods(const std::string& path) {
    std::string allow;
    for (const route& r : ROUTES) {
        if (path != r.path) continue;
        if (!allow.empty()) allow += ", ";
        allow += r.get ? "GET, HEAD" : "POST";
    }
    return allow;
}

// A page open in the user's browser could otherwise post to us (uploads, saves into
// Downloads, quitting) or read us through DNS rebinding: only our own origin may.
bool from_our_origin(const httplib::Request& req) {
    const std::string port = std::to_string(req.local_port);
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
    if (!uid)
        std::fprintf(stderr, "varneko: connection from port %d not listed; refused\n",
                     req.remote_port);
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
    svr->new_task_queue = [] { return new httplib::ThreadPool(cells::limits::SERVICE_WORKERS); };
    svr->set_read_timeout(cells::limits::SERVICE_READ_TIMEOUT_S, 0);
    svr->set_write_timeout(cells::limits::SERVICE_READ_TIMEOUT_S, 0);
    svr->set_keep_alive_timeout(cells::limits::SERVICE_KEEP_ALIVE_S);
    svr->set_payload_max_length(s.max_upload ? s.max_upload : cells::limits::MAX_UPLOAD_BYTES);
    // The library's default shares the port (SO_REUSEPORT): a second copy would then start
    // and take some of the first one's requests. Binding must fail instead.
    svr->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!from_our_user(req)) {
            answer_error(
                res, 403,
                "Bu istek kabul edilmedi: servisi yalnızca onu başlatan kullanıcı kullanabilir.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (from_our_origin(req)) return httplib::Server::HandlerResponse::Unhandled;
        answer_error(
            res, 403,
            "Bu istek kabul edilmedi: yalnızca Varneko'nun kendi sayfası bu servise erişebilir.");
        return httplib::Server::HandlerResponse::Handled;
    });
    register_routes(*svr, s);

    // The library answers 404 for a known path asked with another method: make it 405.
    svr->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (const std::string allow = allowed_methods(req.path);
                res.status == 404 && !allow.empty()) {
                res.status = 405;
                res.set_header("Allow", allow);
            }
            if (res.body.empty()) generic_error_page(res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // An uncaught failure is the generic, non-JSON 500, and its message stays inside.
    svr->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.headers.clear();
            generic_error_page(res);
        });
    return svr;
}

bool run_service(const settings& s, const std::function<void(int port)>& bound) {
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Page images and their copies (tens of MB each) come from the system and go back to it
    // when freed. Left to malloc, the mmap threshold climbs after the first one, and each
    // worker thread's arena then keeps its own ~50 MB for good.
    ::mallopt(M_MMAP_THRESHOLD, cells::limits::SERVICE_MMAP_THRESHOLD);
    auto svr = make_server(s);
    int port = s.port;
    if (port == 0)
        port = svr->bind_to_any_port(HOST);
    else if (!svr->bind_to_port(HOST, port))
        port = -1;
    if (port < 0) return false;
    if (bound) bound(port);
    return svr->listen_after_bind();
}

}  // namespace server
