// Copying a PDF's embedded images, each image object once, into a new folder.
#include "extraction/images.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "cells/errors.hpp"
#include "cells/limits.hpp"
#include "cells/names.hpp"
#include "platform/files.hpp"
#include "reader/pdf.hpp"

namespace extraction {

using cells::base_name;
using cells::current_reason;
using cells::log_failure;
using cells::safe_name;
using reader::image_data;
using reader::pdf_document;
using reader::pdf_extract_image;
using reader::pdf_open;
using reader::pdf_page_count;
using reader::pdf_page_images;
namespace limits = cells::limits;

namespace {

// Call it straight after the failed system call, before anything else can change errno.
[[noreturn]] void fail_errno(const std::string& path) {
    throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + path + "'");
}

// Chooses and creates the folder in one step: a folder that appears meanwhile is skipped, so
// two extractions never share one.
std::string make_image_folder(const std::string& out_dir, const std::string& safe) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) throw std::runtime_error(ec.message() + ": '" + out_dir + "'");
    // The first try has no number and the next ones count from 2: "x_resimler", then "x_resimler
    // (2)".
    for (int k = 1;; ++k) {
        std::string path = out_dir + "/" + safe + "_resimler";
        if (k > 1) path += " (" + std::to_string(k) + ")";
        struct stat st;
        // lstat does not follow links, so a link whose target is gone still counts as a taken
        // name.
        if (::lstat(path.c_str(), &st) == 0) continue;
        // mkdir itself refuses an existing name, which settles a race with another process. EEXIST
        // moves on to the next number; other errors must throw, or the loop could go on without
        // end.
        if (::mkdir(path.c_str(), 0755) == 0) return path;
        if (errno != EEXIST) fail_errno(path);
    }
}

// Page 3 with count 7 and "png" gives "sayfa3_007.png". The three digits are a minimum width, so
// count 1000 is written in full.
std::string file_name(int page, int count, const std::string& ext) {
    char number[32];
    std::snprintf(number, sizeof number, "%03d", count);
    return "sayfa" + std::to_string(page) + "_" + number + "." + ext;
}

}  // namespace

image_extraction extract_images(const std::string& path, const std::string& out_dir,
                                const std::string& base_name, int min_px) {
    image_extraction result;
    result.folder = make_image_folder(out_dir, safe_name(base_name, "pdf"));
    {
        const pdf_document doc = pdf_open(path);
        // Shared by all pages: an image used on several pages is saved once, under the first page
        // that lists it.
        std::set<int> met;
        const int pages = pdf_page_count(doc);
        for (int pi = 0; pi < pages; ++pi) {
            for (int xref : pdf_page_images(doc, pi)) {
                // Marked before trying, so an object that fails is not tried again later.
                if (!met.insert(xref).second) continue;
                // The break leaves only this page's loop. The count no longer changes, so each
                // later page stops the same way at its first new object.
                if (static_cast<std::size_t>(result.count) >= limits::MAX_IMAGES_PER_DOCUMENT)
                    break;
                std::optional<image_data> img;
                try {
                    img = pdf_extract_image(doc, xref, min_px);
                } catch (...) {
                    // One broken image is skipped; the others are still written.
                    log_failure("Sayfa " + std::to_string(pi + 1) + " resmi (nesne " +
                                    std::to_string(xref) + ") okunamadı",
                                current_reason());
                    continue;
                }
                if (!img) continue;
                // Images flagged too large are counted as skipped along with the small ones.
                // Failed, absent or empty images are not counted at all.
                if (img->width < min_px || img->height < min_px || img->too_large) {
                    ++result.skipped;
                    continue;
                }
                if (img->bytes.empty()) continue;
                // Raised only once the image is known to be written, so numbers run on through the
                // whole document from 001 without gaps and do not restart on a new page.
                ++result.count;
                const std::string ext = img->ext.empty() ? "png" : img->ext;
                platform::write_file(result.folder + "/" + file_name(pi + 1, result.count, ext),
                                     img->bytes);
            }
        }
    }
    // rmdir removes only an empty folder, so it cannot delete files that something else has put
    // there meanwhile.
    if (result.count == 0) ::rmdir(result.folder.c_str());
    return result;
}

}  // namespace extraction
