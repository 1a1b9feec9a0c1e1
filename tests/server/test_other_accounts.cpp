// Another local account reaches the loopback port as easily as the user: it must be refused on
// every route, leave nothing behind and not end the user's service.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "hostile_client.hpp"
#include "service_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Every route with its method; each is asked as our own page would ask it.
const char* const ROUTES[][2] = {{"GET", "/"},
                                 {"GET", "/api/version"},
                                 {"POST", "/api/extract"},
                                 {"POST", "/api/build"},
                                 {"POST", "/api/images"},
                                 {"POST", "/api/read?job=x"},
                                 {"GET", "/api/progress?job=x"},
                                 {"POST", "/api/cancel?job=x"},
                                 {"GET", "/api/page?token=x&page=1"},
                                 {"POST", "/api/quit"}};

// The status of each route asked by uid `nobody`, one per line.
std::string statuses_as_nobody() {
    // In double quotes only: the shell gets it in single quotes.
    std::ostringstream script;
    script << "import http.client, json\n"
              "body = json.dumps({\"sheets\": [{\"name\": \"S\", \"rows\": [[\"a\"]]}], "
              "\"filename\": \"x\", \"format\": \"xlsx\"})\n"
              "for method, path in [";
    for (const auto& r : ROUTES) script << "(\"" << r[0] << "\", \"" << r[1] << "\"),";
    script << "]:\n"
              "    c = http.client.HTTPConnection(\"127.0.0.1\", "
           << servicetest::port()
           << ", timeout=20)\n"
              "    try:\n"
              "        c.request(method, path, body=body if method == \"POST\" else None,\n"
              "                  headers={\"Content-Type\": \"application/json\"})\n"
              "        print(c.getresponse().status)\n"
              "    except Exception as e:\n"
              "        print(\"failed\", type(e).__name__)\n";
    const std::string command =
        "setpriv --reuid=65534 --regid=65534 --clear-groups python3 -c '" + script.str() + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return "";
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    ::pclose(out);
    return text;
}

TEST(OtherAccounts, AreRefusedOnEveryRouteAndLeaveNothing) {
    servicetest::running_service svc;
    const std::string answers = statuses_as_nobody();
    std::string expected;
    for (std::size_t i = 0; i < std::size(ROUTES); ++i) expected += "403\n";
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(hostile::files_in(svc.downloads()), 0u);
    // The user's own requests are still served.
    auto version = servicetest::client().Get("/api/version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
}

}  // namespace
