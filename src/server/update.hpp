// The update check: which version runs and whether a newer one is published.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

inline constexpr const char* APP_VERSION = VARNEKO_VERSION;
// The maker's site; the built-in manifest address is this followed by
// "/apps/varneko/latest.json", and it is the fallback download address.
inline constexpr const char* SITE_URL = "https://varneko.com.tr";

// VARNEKO_UPDATE_URL when set (even empty), else the built-in manifest address.
std::string update_url_from_environment();

struct version_record {
    std::string current = APP_VERSION;
    std::string latest = APP_VERSION;
    bool update_available = false;
    std::string url = SITE_URL;
    bool operator==(const version_record&) const = default;
};

// Fetches the manifest at `update_url` (plus "?v=" or "&v=" and unix seconds / 300) and
// compares. Never fails: any failure gives the record of defaults. `now` is the Unix time in
// seconds; injectable for tests.
version_record check_update(const std::string& update_url,
                            const std::function<std::int64_t()>& now = {});

// The version number of a version text; {0} when any piece does not read. A piece beyond the
// range of long long saturates, so it still compares above every smaller piece.
std::vector<long long> ver_tuple(const std::string& version);

// The record as the JSON text of the route's answer.
std::string version_record_json(const version_record& r);

// --- Internals of the fetch, declared for the tests. ---

// An address split for the HTTP client. `target` is the path and query sent in the request
// line ("/" when the address has none); the fragment is dropped.
struct url_parts {
    bool https = false;
    std::string host;  // without the brackets of an IPv6 literal
    int port = 0;      // 80 or 443 when the address names none
    std::string target;
    bool operator==(const url_parts&) const = default;
};

// Nothing when the address is unusable: empty, without "http://" or "https://", without a
// host, with a bad port, with user information, or with spaces, control or non-ASCII bytes.
std::optional<url_parts> parse_url(const std::string& url);

// GET of `url` with the check's headers; the body of a 2xx answer, or nothing on any failure.
// Redirects are followed (at most 5) on the same scheme or from HTTP to HTTPS. `limit` bounds
// the whole exchange; HTTPS certificates are verified against `ca_file`.
std::optional<std::string> fetch_url(const std::string& url, const std::string& ca_file,
                                     std::chrono::milliseconds limit);

}  // namespace server
