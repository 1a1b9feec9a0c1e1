// The update check: which version runs and whether a newer one is published.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server {

inline constexpr const char* APP_VERSION = "1.0.0";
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
};

// Fetches the manifest at `update_url` (plus "?v=" or "&v=" and unix seconds / 300) and
// compares. Never fails: any failure gives the record of defaults. `now` is the Unix time in
// seconds; injectable for tests.
version_record check_update(const std::string& update_url,
                            const std::function<std::int64_t()>& now = {});

// The version number of a version text; {0} when any piece does not read.
std::vector<long long> _ver_tuple(const std::string& version);

// The record as the JSON text of the route's answer.
std::string version_record_json(const version_record& r);

}  // namespace server
