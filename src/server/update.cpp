// The update check. The only file of the service that talks to the outside world; every
// failure here ends in the record of defaults.
#include "update.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "cells/cells.hpp"
#include "cells/errors.hpp"
#include "json_io.hpp"

namespace server {

namespace {

using json = nlohmann::json;
using steady = std::chrono::steady_clock;

constexpr const char* MANIFEST_PATH = "/apps/varneko/latest.json";
constexpr const char* SYSTEM_CA_FILE = "/etc/ssl/certs/ca-certificates.crt";
// One budget for the whole check, redirects included, not for each request.
constexpr std::chrono::seconds CHECK_LIMIT{6};
// A manifest is a few hundred bytes; anything far larger is not one.
constexpr std::size_t MAX_BODY = 1 << 20;
// Counts redirects, not requests: the first request plus five more makes six at most.
constexpr int MAX_REDIRECTS = 5;

// The manifest's version as text. Texts pass unchanged and numbers in their decimal form;
// null counts as absent; true, false, lists and objects become their JSON text, which never
// reads as a version number.
std::string version_text(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    // A bare 1.10 in the manifest is already the number 1.1 here; only a quoted version keeps its
    // last zero.
    if (v.is_number_float()) return cells::text_form(v.get<double>());
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Only s is lowered, so the prefix must be given in lower case.
bool ieq_prefix(const std::string& s, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Reads a decimal integer with optional sign, white space allowed around it; saturates.
std::optional<long long> read_piece(const std::string& piece) {
    const std::string t = cells::trim(piece);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // Nothing left after the sign means no digits, so the empty middle piece of "1..2" does not
    // read.
    if (i == t.size()) return std::nullopt;
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        const int d = t[i] - '0';
        // The test is made before multiplying, so the sum cannot overflow. With 922337203685477580
        // so far, a 7 still fits exactly and an 8 saturates. Once at LLONG_MAX the value stays
        // there, whatever digits follow.
        value = value > (LLONG_MAX - d) / 10 ? LLONG_MAX : value * 10 + d;
    }
    // Cannot overflow, since the lowest result is -LLONG_MAX.
    return negative ? -value : value;
}

// Stops the client's exchange when the deadline passes first, so a server that trickles its
// answer cannot hold the check beyond the limit that the socket time-outs give per read.
class deadline_guard {
  public:
    // The client is held by reference and must outlive the guard.
    deadline_guard(httplib::ClientImpl& client, steady::time_point deadline)
        : watcher_([this, &client, deadline] {
              std::unique_lock lock(mutex_);
              // wait_until gives false only when the deadline has passed with done_ still unset,
              // and only then is the client stopped. The predicate also covers an exchange that
              // ended before this thread began to wait.
              if (!done_cv_.wait_until(lock, deadline, [this] { return done_; })) client.stop();
          }) {}
    ~deadline_guard() {
        {
            // Set under the mutex, so the change cannot fall between the watcher's look at done_
            // and its going to sleep, where the wake-up would be lost.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        // After the join the watcher can no longer touch the client, so the caller may destroy it.
        watcher_.join();
    }
    deadline_guard(const deadline_guard&) = delete;
    deadline_guard& operator=(const deadline_guard&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread watcher_;  // last: starts after the members it uses
};

std::unique_ptr<httplib::ClientImpl> make_client(const url_parts& u, const std::string& ca_file) {
    if (!u.https) return std::make_unique<httplib::ClientImpl>(u.host, u.port);
    auto c = std::make_unique<httplib::SSLClient>(u.host, u.port);
    // With no file given the library's own choice of certificates stands; verification stays on
    // either way.
    if (!ca_file.empty()) c->set_ca_cert_path(ca_file);
    c->enable_server_certificate_verification(true);
    return c;
}

// The address a redirect points to, resolved against the current one.
std::optional<url_parts> resolve(const url_parts& from, const std::string& location) {
    const std::string scheme = from.https ? "https:" : "http:";
    if (ieq_prefix(location, "http://") || ieq_prefix(location, "https://"))
        return parse_url(location);
    // An address like "//host/x" names a new host but keeps the current scheme.
    if (location.rfind("//", 0) == 0) return parse_url(scheme + location);
    if (location.empty()) return std::nullopt;
    // The old query is not carried over to the new address.
    const std::string path = from.target.substr(0, from.target.find('?'));
    // From "/apps/varneko/latest.json?v=5", "/x.json" stays as it is, "?v=6" gives
    // "/apps/varneko/latest.json?v=6", and "new.json" gives "/apps/varneko/new.json".
    const std::string target = location[0] == '/' ? location
                               : location[0] == '?'
                                   ? path + location
                                   : path.substr(0, path.rfind('/') + 1) + location;
    // Parsed under a stand-in host only to check and tidy the target.
    auto r = parse_url(scheme + "//h" + target);
    if (r) {
        // Host and port are copied as fields, not through the text, because an IPv6 host is kept
        // without its brackets and would not parse again.
        r->host = from.host;
        r->port = from.port;
    }
    return r;
}

}  // namespace

std::string update_url_from_environment() {
    // Set but empty, it leaves check_update with only "?v=N", which parse_url refuses: no request
    // goes out and the defaults are answered.
    if (const char* v = std::getenv("VARNEKO_UPDATE_URL")) return v;
    return std::string(SITE_URL) + MANIFEST_PATH;
}

std::optional<url_parts> parse_url(const std::string& url) {
    // The target is later sent unencoded, so this is also what keeps spaces and line breaks out of
    // the request line.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return std::nullopt;
    url_parts u;
    std::size_t rest;
    if (ieq_prefix(url, "https://")) {
        u.https = true;
        rest = 8;
    } else if (ieq_prefix(url, "http://")) {
        rest = 7;
    } else {
        return std::nullopt;
    }
    // The authority ends at the first of these marks, or at the end of the text when there is
    // none.
    const std::size_t end = std::min(url.find_first_of("/?#", rest), url.size());
    const std::string authority = url.substr(rest, end - rest);
    if (authority.find('@') != std::string::npos) return std::nullopt;
    std::string port_text;
    // An IPv6 literal has colons of its own, so the port is looked for only after the bracket:
    // "[::1]:8080" gives host "::1" and port 8080.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        u.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::nullopt;
        if (!after.empty()) port_text = after.substr(1);
    } else {
        const std::size_t colon = authority.find(':');
        u.host = authority.substr(0, colon);
        if (colon != std::string::npos) port_text = authority.substr(colon + 1);
    }
    if (u.host.empty()) return std::nullopt;
    u.port = u.https ? 443 : 80;
    // "host:" with nothing after the colon keeps the default port. The number must use up the
    // whole text, so "80a" is refused.
    if (!port_text.empty()) {
        int p = 0;
        auto [ptr, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), p);
        if (ec != std::errc{} || ptr != port_text.data() + port_text.size() || p < 1 || p > 65535)
            return std::nullopt;
        u.port = p;
    }
    u.target = url.substr(end);
    u.target = u.target.substr(0, u.target.find('#'));
    if (u.target.empty() || u.target[0] != '/') u.target = "/" + u.target;
    return u;
}

std::optional<std::string> fetch_url(const std::string& url, const std::string& ca_file,
                                     std::chrono::milliseconds limit) {
    // Fixed once, so each redirect gets only the time the earlier requests left over.
    const auto deadline = steady::now() + limit;
    auto where = parse_url(url);
    for (int hop = 0; where && hop <= MAX_REDIRECTS; ++hop) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - steady::now());
        if (left.count() <= 0) return std::nullopt;
        // A new client for each hop, since a redirect may change host, port or scheme.
        auto client = make_client(*where, ca_file);
        client->set_connection_timeout(left);
        client->set_read_timeout(left);
        client->set_write_timeout(left);
        client->set_keep_alive(false);
        // Redirects are followed by this loop instead, which can refuse a step down to HTTP.
        client->set_follow_location(false);
        client->set_url_encode(false);  // the address is sent as given

        int status = 0;
        std::string location, body;
        // The lambda bounds the guard's life: its watcher is joined as soon as Get returns, before
        // the client goes away.
        const auto res = [&] {
            deadline_guard guard(*client, deadline);
            return client->Get(
                where->target, {{"User-Agent", "Varneko"}, {"Cache-Control", "no-cache"}},
                [&](const httplib::Response& r) {
                    // Runs before the body arrives. Returning false for anything but 2xx cancels
                    // the request and leaves res a failure even for a good redirect, so status and
                    // address are saved outside.
                    status = r.status;
                    location = r.get_header_value("Location");
                    return status >= 200 && status < 300;
                },
                [&](const char* data, std::size_t n) {
                    // Going over the cap aborts the request, so res fails and the part already
                    // read is never returned.
                    if (body.size() + n > MAX_BODY) return false;
                    body.append(data, n);
                    return true;
                });
        }();
        // Has to be looked at before res, which a redirect always leaves failed. 300 and 304 are
        // not followed.
        const bool redirect = (status >= 301 && status <= 303) || status == 307 || status == 308;
        if (redirect && !location.empty()) {
            auto next = resolve(*where, location);
            // Never from HTTPS down to HTTP: the manifest decides what the user is offered.
            if (!next || (where->https && !next->https)) return std::nullopt;
            where = std::move(next);
            continue;
        }
        // A redirect without a Location also ends here, by its status.
        if (!res || status < 200 || status >= 300) return std::nullopt;
        return body;
    }
    // Reached when the first address is unusable or the last allowed request is redirected again.
    return std::nullopt;
}

std::vector<long long> ver_tuple(const std::string& version) {
    const std::string t = cells::trim(version);
    std::vector<long long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = t.find('.', start);
        const auto piece =
            read_piece(t.substr(start, dot == std::string::npos ? dot : dot - start));
        // One bad piece discards the others: "1.2.3" gives {1, 2, 3}, but "1.2-beta" gives {0}.
        if (!piece) return {0};
        parts.push_back(*piece);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

version_record check_update(const std::string& update_url,
                            const std::function<std::int64_t()>& now) {
    version_record record;
    try {
        const std::int64_t seconds =
            now ? now()
                : std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())
                      .time_since_epoch()
                      .count();
        // Rounded down also before 1970, so the number steps exactly at multiples of 300.
        const std::int64_t bust = seconds / 300 - (seconds % 300 < 0 ? 1 : 0);
        // The number changes every five minutes (seconds 900 to 1199 all give v=3), so a cache
        // that goes by the full address cannot hand out an old manifest for longer.
        const std::string address = update_url +
                                    (update_url.find('?') != std::string::npos ? "&" : "?") +
                                    "v=" + std::to_string(bust);

        const std::string ca_file = std::filesystem::exists(SYSTEM_CA_FILE) ? SYSTEM_CA_FILE : "";
        const auto body = fetch_url(address, ca_file, CHECK_LIMIT);
        if (!body) return record;
        const json manifest = json::parse(*body);
        if (!manifest.is_object()) return record;

        // A missing version comes back as null, which turns into empty text and ends in the
        // defaults below.
        const std::string latest = cells::trim(version_text(manifest.value("version", json())));
        if (latest.empty()) return record;
        std::string url = record.url;
        if (auto it = manifest.find("url"); it != manifest.end() && !is_falsy(&*it))
            url = it->is_string() ? it->get<std::string>() : version_text(*it);
        // Vectors compare piece by piece as numbers, so 1.10 is above 1.9. A longer one wins when
        // the rest is equal: 1.2.0 counts as newer than 1.2.
        const bool newer = ver_tuple(latest) > ver_tuple(APP_VERSION);

        // Only now, with nothing left that can fail, the record changes.
        record.latest = latest;
        record.url = std::move(url);
        record.update_available = newer;
    } catch (...) {
        cells::log_failure("Güncelleme denetlenemedi", cells::current_reason());
        return version_record{};
    }
    return record;
}

std::string version_record_json(const version_record& r) {
    const json j = {{"current", r.current},
                    {"latest", r.latest},
                    {"update_available", r.update_available},
                    {"url", r.url}};
    // By default dump throws on text that is not valid UTF-8; here bad bytes are replaced, so the
    // route still answers.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace server
