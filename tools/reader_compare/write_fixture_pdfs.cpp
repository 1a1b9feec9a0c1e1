// write-fixture-pdfs DIR [SEEDS]: writes every document of both drawn families (the documents
// with tables, those without, and the second family of layouts) for seeds 1..SEEDS (30 unless
// given) to DIR, one PDF each, named family-seed-index-name.pdf. The names are stable across
// runs, so that a reader's output over them can be recorded and compared after a change.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fixture_documents.hpp"
#include "fixture_layouts.hpp"

namespace {

void write_family(const std::string& dir, const char* family, unsigned seed,
                  const std::vector<fixture::document>& docs) {
    for (size_t i = 0; i < docs.size(); ++i) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s-%02u-%02zu-", family, seed, i);
        fixture::write_pdf(dir + "/" + prefix + docs[i].name + ".pdf", docs[i].pages);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: write-fixture-pdfs DIR [SEEDS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned seeds = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 30;
    try {
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            write_family(dir, "tables", seed, fixture::table_documents(seed));
            write_family(dir, "text", seed, fixture::text_documents(seed));
            write_family(dir, "layouts", seed, fixture::layout_documents(seed));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write-fixture-pdfs: %s\n", e.what());
        return 1;
    }
    return 0;
}
