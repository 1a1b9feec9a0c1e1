// The update check against manifest servers started here on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "update.hpp"

namespace server {
// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// types they print.
void PrintTo(const version_record& r, std::ostream* os) { *os << version_record_json(r); }
void PrintTo(const url_parts& u, std::ostream* os) {
    *os << (u.https ? "https " : "http ") << u.host << " " << u.port << " " << u.target;
}
}  // namespace server

namespace {

using namespace std::chrono_literals;
using server::check_update;
using server::version_record;

constexpr std::int64_t T0 = 1'700'000'000;  // v = 5666666
auto at(std::int64_t t) {
    return [t] { return t; };
}

struct seen_request {
    std::string target, user_agent, cache_control;
};

// A manifest server on 127.0.0.1 with a free port, serving `body` with `status` on every path;
// stopped and joined when it goes out of scope.
template <class Server = httplib::Server>
struct manifest_server {
    Server svr;
    int port = 0;
    std::thread thread;
    // Guards the answer, the routes and the log, which the test thread and the server's threads
    // both use.
    std::mutex mutex;
    std::string body = "{}";
    int status = 200;
    std::string content_type = "application/json";
    std::vector<seen_request> seen;
    std::map<std::string, httplib::Server::Handler> routes;  // paths answered otherwise

    // Arguments go to the server itself: none for HTTP, certificate and key paths for HTTPS. The
    // handler keeps `this`, so the object has to stay where it was built; the mutex member already
    // rules out copies and moves.
    template <class... Args>
    explicit manifest_server(Args&&... args) : svr(std::forward<Args>(args)...) {
        svr.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex);
            seen.push_back({req.target, req.get_header_value("User-Agent"),
                            req.get_header_value("Cache-Control")});
            // Matched on the path without its query, so a route for /eski still answers after
            // check_update has added ?v=. The handler is copied and the lock released before it
            // runs; a slow one would otherwise block last(), serve() and other requests.
            if (auto it = routes.find(req.path); it != routes.end()) {
                auto route = it->second;
                lock.unlock();
                return route(req, res);
            }
            res.status = status;
            res.set_content(body, content_type.c_str());
        });
        // Binding comes before the thread so that url() has its port. Waiting for is_running()
        // keeps a short test from calling stop() before the server listens, which could leave
        // join() waiting.
        port = svr.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { svr.listen_after_bind(); });
        while (!svr.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~manifest_server() {
        // Destroying a thread that is still joinable ends the process, so stop() must end the
        // listening loop and join() wait for it.
        svr.stop();
        thread.join();
    }
    void on(const std::string& path, httplib::Server::Handler h) {
        std::lock_guard lock(mutex);
        routes[path] = std::move(h);
    }
    void serve(std::string b, int s = 200, std::string type = "application/json") {
        // One lock covers the three values, so a request never gets a new body with an old status.
        std::lock_guard lock(mutex);
        body = std::move(b);
        status = s;
        content_type = std::move(type);
    }
    std::string url(const std::string& path = "/apps/varneko/latest.json") const {
        return std::string(std::is_same_v<Server, httplib::Server> ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port) + path;
    }
    seen_request last() {
        std::lock_guard lock(mutex);
        return seen.empty() ? seen_request{} : seen.back();
    }
};

// A port that takes connections (the kernel completes them) but never answers a byte.
struct silent_listener {
    int fd = -1;
    int port = 0;
    silent_listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        // The port stays zero from the initialiser, which lets the kernel choose one;
        // getsockname() then reads it back.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~silent_listener() { ::close(fd); }
};

struct version_case {
    std::string version_json;  // the manifest's "version" as JSON, or empty for no key
    std::string latest;
    bool update_available;
};

TEST(CheckUpdate, ComparesTheManifestVersionWithTheRunningOne) {
    const version_case cases[] = {
        {R"("1.0.1")", "1.0.1", true},
        {R"("1.1")", "1.1", true},
        {R"("2")", "2", true},
        {"2", "2", true},
        {"2.0", "2.0", true},
        {"1.5", "1.5", true},
        {"1e16", "1e+16", false},
        {"1e15", "1000000000000000.0", true},
        {R"("1.10.0")", "1.10.0", true},
        {R"("1.0.0.0")", "1.0.0.0", true},
        {R"("1.0.0")", "1.0.0", false},
        {R"("01.00.000")", "01.00.000", false},
        {R"("1.0")", "1.0", false},
        {"1.0", "1.0", false},
        {"1", "1", false},
        {R"("1.0.1-beta")", "1.0.1-beta", false},
        {R"("V1.2")", "V1.2", false},
        {R"("1..2")", "1..2", false},
        {R"(" \t1.0.1\n ")", "1.0.1", true},
        {R"("\u00a01.0.1\u3000")", "1.0.1", true},
        {"true", "true", false},
        {"[2]", "[2]", false},
    };
    manifest_server srv;
    for (const auto& c : cases) {
        srv.serve(R"({"version": )" + c.version_json + R"(, "url": "https://example.test/indir"})");
        const version_record r = check_update(srv.url(), at(T0));
        EXPECT_EQ(r, (version_record{.latest = c.latest,
                                     .update_available = c.update_available,
                                     .url = "https://example.test/indir"}))
            << "version " << c.version_json;
    }
}

TEST(CheckUpdate, AnEmptyVersionKeepsEveryDefaultWhateverTheUrlSays) {
    manifest_server srv;
    // Missing, empty, blank and null versions are alike. Comparing the whole record also catches a
    // manifest address that got through without a version.
    for (const char* m : {R"({"url": "https://example.test/indir"})",
                          R"({"version": "", "url": "https://example.test/indir"})",
                          R"({"version": " \t ", "url": "https://example.test/indir"})",
                          R"({"version": null, "url": "https://example.test/indir"})"}) {
        srv.serve(m);
        EXPECT_EQ(check_update(srv.url(), at(T0)), version_record{}) << m;
    }
}

TEST(CheckUpdate, PassesTheManifestUrlOnOnlyWhenUsable) {
    // Each first text is spliced in after the version. Values that are empty, false or zero give
    // way to SITE_URL; the number 7 is passed on as text. Unlike the version, the address keeps
    // its outer spaces.
    const std::pair<std::string, std::string> cases[] = {
        {"", server::SITE_URL},  // no key
        {R"(, "url": null)", server::SITE_URL},
        {R"(, "url": false)", server::SITE_URL},
        {R"(, "url": 0)", server::SITE_URL},
        {R"(, "url": 0.0)", server::SITE_URL},
        {R"(, "url": "")", server::SITE_URL},
        {R"(, "url": [])", server::SITE_URL},
        {R"(, "url": {})", server::SITE_URL},
        {R"(, "url": " http://example.test/a b ")", " http://example.test/a b "},
        {R"(, "url": 7)", "7"},
    };
    manifest_server srv;
    for (const auto& [extra, url] : cases) {
        srv.serve(R"({"version": "1.2")" + extra + "}");
        const version_record r = check_update(srv.url(), at(T0));
        EXPECT_EQ(r, (version_record{.latest = "1.2", .update_available = true, .url = url}))
            << extra;
    }
}

TEST(CheckUpdate, SendsTheHeadersAndTheCacheBustingNumber) {
    manifest_server srv;
    srv.serve(R"({"version": "1.0.0"})");

    check_update(srv.url(), at(T0));
    auto seen = srv.last();
    EXPECT_EQ(seen.target, "/apps/varneko/latest.json?v=5666666");
    EXPECT_EQ(seen.user_agent, "Varneko");
    EXPECT_EQ(seen.cache_control, "no-cache");

    check_update(srv.url("/latest.json?kanal=beta"), at(T0));
    // An address that already has a query gets the number with & instead of ?.
    EXPECT_EQ(srv.last().target, "/latest.json?kanal=beta&v=5666666");

    // The number steps at multiples of 300 seconds and holds within a window.
    const std::pair<std::int64_t, std::string> clock[] = {{1'700'000'099, "5666666"},
                                                          {1'700'000'100, "5666667"},
                                                          {1'700'000'399, "5666667"},
                                                          {1'700'000'400, "5666668"}};
    for (const auto& [t, v] : clock) {
        check_update(srv.url("/m"), at(t));
        EXPECT_EQ(srv.last().target, "/m?v=" + v) << t;
    }
}

TEST(CheckUpdate, FailuresGiveTheRecordOfDefaults) {
    manifest_server srv;
    const std::string good = R"({"version": "9.9", "url": "https://example.test/indir"})";
    struct failure {
        std::string what, body;
        int status = 200;
        std::string type = "application/json";
    };
    // The first two carry a good manifest, so the status alone must reject them. The truncated one
    // shows a readable version, which must not be salvaged.
    const failure cases[] = {
        {"not found", good, 404},
        {"server error", good, 500},
        {"html page", "<!doctype html><html><body>Bakim</body></html>", 200, "text/html"},
        {"json list", R"([{"version": "9.9"}])"},
        {"json text", R"("9.9")"},
        {"truncated json", R"({"version": "9.9")"},
        {"empty body", ""},
    };
    for (const auto& c : cases) {
        srv.serve(c.body, c.status, c.type);
        EXPECT_EQ(check_update(srv.url(), at(T0)), version_record{}) << c.what;
    }
    // A manifest served as text/plain still counts: its declared type is ignored.
    srv.serve(good, 200, "text/plain");
    EXPECT_EQ(check_update(srv.url(), at(T0)).latest, "9.9");

    // The temporary listener is destroyed at the end of this statement, leaving a port that
    // nothing listens on any more.
    const std::string closed = "http://127.0.0.1:" + std::to_string(silent_listener{}.port) + "/m";
    // The ftp address uses the live server's port, so its failure comes from the scheme and not
    // from a dead port. Names under .invalid are reserved never to resolve.
    for (const std::string& url :
         {std::string(), std::string("127.0.0.1/m"),
          "ftp://127.0.0.1:" + std::to_string(srv.port) + "/m", std::string("http://"), closed,
          std::string("https://name.invalid/latest.json")}) {
        EXPECT_EQ(check_update(url, at(T0)), version_record{}) << url;
    }
}

TEST(CheckUpdate, FollowsARedirectOnTheSameScheme) {
    manifest_server srv;
    srv.on("/eski", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/apps/varneko/latest.json", 302);
    });
    srv.serve(R"({"version": "1.3"})");
    EXPECT_EQ(check_update(srv.url("/eski"), at(T0)).latest, "1.3");
}

TEST(CheckUpdate, ASilentServerGivesTheDefaultsAfterAboutSixSeconds) {
    silent_listener silent;
    const auto start = std::chrono::steady_clock::now();
    const auto r = check_update("http://127.0.0.1:" + std::to_string(silent.port) + "/m", at(T0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r, version_record{});
    // The lower bound shows that the call waited for an answer instead of failing at connect; the
    // upper one leaves slack for a busy machine.
    EXPECT_GE(took, 5s);
    EXPECT_LT(took, 9s);
}

TEST(Fetch, ATricklingAnswerIsCutAtTheLimit) {
    manifest_server srv;
    std::atomic<bool> stop{false};
    srv.on("/yavas", [&](const httplib::Request&, httplib::Response& res) {
        // One space every 100 ms keeps each single read short, so a one-second timeout per read
        // would not fire; the limit has to cover the whole exchange. Returning false, on stop or
        // on a failed write, ends the answer.
        res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(100ms);
            return !stop && sink.write(" ", 1);
        });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server::fetch_url(srv.url("/yavas"), "", 1s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    stop = true;
}

TEST(Fetch, ABodyFarBeyondAManifestIsRefused) {
    manifest_server srv;
    // 2 << 20 is 2,097,152 spaces. JSON allows leading white space, so this body would parse and
    // its size is the reason for refusal. The 1002-byte one must come back with its spaces
    // untouched.
    srv.serve(std::string(2 << 20, ' ') + "{}");
    EXPECT_EQ(server::fetch_url(srv.url(), "", 6s), std::nullopt);
    srv.serve(std::string(1000, ' ') + "{}");
    EXPECT_EQ(server::fetch_url(srv.url(), "", 6s), std::string(1000, ' ') + "{}");
}

// A self-signed certificate for 127.0.0.1, made with the openssl program.
struct loopback_certificate {
    std::filesystem::path dir;
    bool made = false;
    loopback_certificate() {
        char tmpl[] = "/tmp/varneko_tls_XXXXXX";
        // mkdtemp() writes the chosen name over the X's, so it needs a writable array and not a
        // pointer to a literal.
        dir = ::mkdtemp(tmpl);
        // The address is repeated as subjectAltName because that is where a client looks to match
        // an IP. -nodes leaves the key without a passphrase, so the server can load it unattended.
        // Output is discarded, which leaves the exit status to tell of failure.
        const std::string cmd =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key() + "' -out '" + cert() + "' >/dev/null 2>&1";
        made = std::system(cmd.c_str()) == 0;
    }
    ~loopback_certificate() { std::filesystem::remove_all(dir); }
    std::string cert() const { return (dir / "cert.pem").string(); }
    std::string key() const { return (dir / "key.pem").string(); }
};

TEST(Fetch, HttpsIsVerifiedAgainstTheTrustStore) {
    loopback_certificate tls;
    if (!tls.made) GTEST_SKIP() << "the openssl program could not make a certificate";
    // Being self-signed, the one file serves both as the server's certificate and as the trust
    // store given to fetch_url. tls is declared first, so its files outlive the server.
    manifest_server<httplib::SSLServer> srv(tls.cert().c_str(), tls.key().c_str());
    srv.serve(R"({"version": "1.4"})");

    // Trusted: the exchange works over HTTPS.
    EXPECT_EQ(server::fetch_url(srv.url(), tls.cert(), 6s), R"({"version": "1.4"})");
    // The system's store does not know this certificate: the check keeps its defaults.
    EXPECT_EQ(check_update(srv.url(), at(T0)), version_record{});

    // A redirect from HTTPS down to HTTP is not followed.
    manifest_server plain;
    plain.serve(R"({"version": "1.5"})");
    // The plain server holds a valid manifest, so following the redirect would return text instead
    // of nothing. Its empty log shows that not even a request went out.
    srv.on("/asagi", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.url(), 302);
    });
    EXPECT_EQ(server::fetch_url(srv.url("/asagi"), tls.cert(), 6s), std::nullopt);
    EXPECT_TRUE(plain.seen.empty());
}

TEST(VerTuple, ReadsDottedWholeNumbers) {
    // One bad part turns the whole result into {0}, which sorts below 1.0.0, so an unreadable
    // version offers no update. Spaces around a part and a leading sign are accepted, but not a
    // sign alone or a space inside a number. The long row of nines exceeds long long and is held
    // at LLONG_MAX.
    const std::pair<std::string, std::vector<long long>> cases[] = {
        {"1.0.0", {1, 0, 0}},
        {"01.00.000", {1, 0, 0}},
        {"2", {2}},
        {" 1 . 2 ", {1, 2}},
        {"+1.-2", {1, -2}},
        {"1.10.0", {1, 10, 0}},
        {"99999999999999999999.1", {LLONG_MAX, 1}},
        {"", {0}},
        {"1..2", {0}},
        {"1.", {0}},
        {"1.0.1-beta", {0}},
        {"V1.2", {0}},
        {"1.+", {0}},
        {"1 2", {0}},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(server::ver_tuple(text), number) << text;
}

TEST(ParseUrl, SplitsUsableAddressesAndRefusesTheRest) {
    using server::url_parts;
    // The scheme ignores letter case while the host keeps its own. A missing or empty port becomes
    // the scheme's default, the fragment is dropped, a query without a path gets a slash in front,
    // and IPv6 brackets are removed. Ports run from 1 to 65535. User names, white space and bytes
    // outside ASCII are refused, not escaped.
    const std::pair<std::string, std::optional<url_parts>> cases[] = {
        {"https://varneko.com.tr/apps/varneko/latest.json?v=1",
         url_parts{true, "varneko.com.tr", 443, "/apps/varneko/latest.json?v=1"}},
        {"HTTP://Example.test:8080", url_parts{false, "Example.test", 8080, "/"}},
        {"http://example.test?v=1", url_parts{false, "example.test", 80, "/?v=1"}},
        {"http://[::1]:81/m#x", url_parts{false, "::1", 81, "/m"}},
        {"http://h:/m", url_parts{false, "h", 80, "/m"}},
        {"", std::nullopt},
        {"example.test/m", std::nullopt},
        {"ftp://example.test/m", std::nullopt},
        {"http://", std::nullopt},
        {"http://:80/m", std::nullopt},
        {"http://h:0/m", std::nullopt},
        {"http://h:65536/m", std::nullopt},
        {"http://h:8x/m", std::nullopt},
        {"http://user:pw@h/m", std::nullopt},
        {"http://h/a b", std::nullopt},
        {" http://h/m", std::nullopt},
        {"http://h/m\n", std::nullopt},
        {"http://h/\xc3\xbc", std::nullopt},
    };
    for (const auto& [url, parts] : cases) EXPECT_EQ(server::parse_url(url), parts) << url;
}

TEST(UpdateUrl, ComesFromTheEnvironmentEvenWhenEmpty) {
    ::unsetenv("VARNEKO_UPDATE_URL");
    EXPECT_EQ(server::update_url_from_environment(),
              "https://varneko.com.tr/apps/varneko/latest.json");
    ::setenv("VARNEKO_UPDATE_URL", "", 1);
    // Set but empty differs from unset: the empty address comes back, and check_update answers
    // that with its defaults. The environment belongs to the whole process, hence the final
    // unsetenv().
    EXPECT_EQ(server::update_url_from_environment(), "");
    ::setenv("VARNEKO_UPDATE_URL", "http://127.0.0.1:9/m.json", 1);
    EXPECT_EQ(server::update_url_from_environment(), "http://127.0.0.1:9/m.json");
    ::unsetenv("VARNEKO_UPDATE_URL");
}

TEST(VersionRecordJson, AnswersTheFourKeys) {
    // Compared as text, so key order and the absence of spaces count; below, ü must appear as
    // itself and not as an escape.
    EXPECT_EQ(server::version_record_json(version_record{}),
              R"({"current":"1.0.0","latest":"1.0.0","update_available":false,)"
              R"("url":"https://varneko.com.tr"})");
    EXPECT_EQ(server::version_record_json(
                  {.latest = "1.2.0", .update_available = true, .url = "https://example.test/ü"}),
              R"({"current":"1.0.0","latest":"1.2.0","update_available":true,)"
              R"("url":"https://example.test/ü"})");
}

}  // namespace
