// Batch conversion: every PDF read as the window reads it, one workbook per PDF (or one for
// all), and a console report a person can follow.
#include "donustur/donustur.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "cells/names.hpp"
#include "checks/checks.hpp"
#include "output/writers.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "reading.hpp"

namespace fs = std::filesystem;

namespace donustur {

namespace {

using detail::reading;

// How far the readers may run ahead of the report: finished workbooks wait in memory until
// every input before them has been reported.
constexpr std::size_t MAX_AHEAD = 4;

// The one workbook of "--tek-kitap", in the output folder.
const std::string ONE_BOOK_NAME = "Toplu";

std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The input folder's "*.pdf" and "*.PDF" entries (letter case counts, no hidden names),
// sorted by full path in character-code order.
std::vector<std::string> folder_inputs(const std::string& in_dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(in_dir, ec)) {
        const std::string name = e.path().filename().string();
        if (fnmatch("*.pdf", name.c_str(), FNM_PERIOD) == 0 ||
            fnmatch("*.PDF", name.c_str(), FNM_PERIOD) == 0) {
            found.push_back(e.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string tag(const reading& r) {
    if (r.total_tables > 0) return std::to_string(r.total_tables) + " tablo";
    if (r.total_text_rows > 0) return std::to_string(r.total_text_rows) + " metin satırı";
    return "boş/taranmış";
}

// A free name "{name}.xlsx", "{name} (2).xlsx", ... in `out_dir`, taken in one step with
// creating the file, so that two runs at the same time never replace each other's workbook.
std::string write_free(const std::string& out_dir, const std::string& name,
                       const std::string& bytes) {
    return platform::write_new_file(
        [&](int k) {
            return out_dir + "/" + name + (k < 2 ? "" : " (" + std::to_string(k) + ")") + ".xlsx";
        },
        bytes);
}

// What the user can do when the one workbook holds nothing.
std::string one_book_reason(const std::vector<reading>& kept) {
    for (const auto& r : kept) {
        if (!r.unread_reason.empty()) return r.unread_reason;
    }
    return "Hiçbir PDF dönüştürülemedi: yukarıdaki HATA satırlarına bakın.";
}

// The sheets whose own arithmetic fails, with what fails, checked on the texts as printed (the
// decimals they show set the rounding allowed).
std::vector<std::pair<std::string, std::string>> failed_checks(const reading& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& s : r.sheets) {
        if (s.kind == "text") continue;
        const std::string failed = checks::failure_summary(checks::find_checks(s.rows));
        if (!failed.empty()) out.emplace_back(s.name, failed);
    }
    return out;
}

struct outcome {
    bool ready = false;
    std::optional<reading> read;
    std::string error;
};

// Reads the inputs side by side, one reader per core, and reports them in input order: each
// outcome is reported (and its workbook written) by whichever reader finds it next in line.
class batch_run {
  public:
    batch_run(const std::vector<std::string>& inputs, const std::string& out_dir,
              std::optional<std::string> one_book, detail::console& out)
        : inputs_(inputs),
          out_dir_(out_dir),
          one_book_(std::move(one_book)),
          out_(out),
          outcomes_(inputs.size()) {}

    void run() {
        const std::size_t workers = std::min<std::size_t>(
            std::max(1u, std::thread::hardware_concurrency()), inputs_.size());
        std::vector<std::thread> threads;
        try {
            for (std::size_t k = 1; k < workers; ++k) threads.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
            std::cerr << "donustur: ikinci okuyucu başlatılamadı (" << e.what()
                      << "); tek okuyucuyla sürüyor\n";
        }
        work();
        for (auto& t : threads) t.join();
    }

    std::size_t successes() const { return ok_; }
    std::size_t failing() const { return failing_; }  // files whose arithmetic fails somewhere
    // The readings of the successful inputs with their file names, for the one workbook.
    std::vector<reading>& kept() { return kept_; }
    std::vector<std::string>& kept_names() { return kept_names_; }

  private:
    void work() {
        while (true) {
            std::size_t i;
            {
                std::unique_lock hold(lock_);
                moved_.wait(hold,
                            [&] { return next_ >= inputs_.size() || next_ < head_ + MAX_AHEAD; });
                if (next_ >= inputs_.size()) return;
                i = next_++;
            }
            outcome o;
            try {
                o.read = detail::read_pdf(inputs_[i],
                                          [&](int page, int pages) { progress(i, page, pages); });
            } catch (const std::exception& e) {
                o.error = e.what();
            } catch (...) {
                o.error = "bilinmeyen bir hata";
            }
            o.ready = true;
            std::lock_guard hold(lock_);
            outcomes_[i] = std::move(o);
            report_ready();
        }
    }

    // Only the input the report waits for shows its progress.
    void progress(std::size_t i, int page, int pages) {
        std::lock_guard hold(lock_);
        if (i != head_) return;
        out_.progress("    sayfa " + std::to_string(page) + "/" + std::to_string(pages) +
                      " taranıyor…");
    }

    // Called with lock_ held.
    void report_ready() {
        while (head_ < outcomes_.size() && outcomes_[head_].ready) {
            report(head_, outcomes_[head_]);
            outcomes_[head_].read.reset();  // its workbook is written: free it
            ++head_;
        }
        moved_.notify_all();
    }

    void report(std::size_t i, outcome& o) {
        const std::string input = file_name(inputs_[i]);
        try {
            if (!o.read) throw std::runtime_error(o.error);
            std::string path;
            if (one_book_) {
                path = *one_book_;
                kept_.push_back(std::move(*o.read));
                kept_names_.push_back(input);
            } else {
                path = write_free(out_dir_, cells::base_name(inputs_[i]),
                                  detail::workbook(o.read->sheets, o.read->unread_reason));
            }
            const std::string t = tag(one_book_ ? kept_.back() : *o.read);
            out_.line("  ✅ " + input + "  →  " + file_name(path) + "   (" + t + ")");
            const reading& done = one_book_ ? kept_.back() : *o.read;
            if (const auto& m = done.missing_pages)
                out_.line("     ⚠️  " + cells::missing_pages_text(m->first, m->second));
            const auto failed = failed_checks(done);
            for (const auto& [title, why] : failed) out_.line("    ⚠ " + title + ": " + why);
            failing_ += failed.empty() ? 0 : 1;
            ++ok_;
        } catch (const std::exception& e) {
            out_.line("  ❌ " + input + "  —  HATA: " + e.what());
        }
    }

    const std::vector<std::string>& inputs_;
    const std::string out_dir_;
    const std::optional<std::string> one_book_;
    detail::console& out_;
    std::mutex lock_;
    std::condition_variable moved_;
    std::vector<outcome> outcomes_;
    std::size_t next_ = 0, head_ = 0, ok_ = 0, failing_ = 0;
    std::vector<reading> kept_;
    std::vector<std::string> kept_names_;
};

}  // namespace

std::string VERI_KOK() {
    if (platform::is_packaged()) return platform::home_dir() + "/Documents/Varneko";
    return platform::program_dir();
}
std::string IN_DIR() { return VERI_KOK() + "/PDF buraya at"; }
std::string OUT_DIR() { return VERI_KOK() + "/Excel ciktilar"; }

conversion convert_one(const std::string& pdf_path, const std::string& out_dir) {
    const reading r = detail::read_pdf(pdf_path);
    conversion result;
    result.total_tables = r.total_tables;
    result.total_text_rows = r.total_text_rows;
    result.path = write_free(out_dir, cells::base_name(pdf_path),
                             detail::workbook(r.sheets, r.unread_reason));
    result.failed_checks = failed_checks(r);
    return result;
}

int main(const std::vector<std::string>& args) {
    const std::string in_dir = IN_DIR(), out_dir = OUT_DIR();
    try {
        fs::create_directories(in_dir);
        fs::create_directories(out_dir);
    } catch (const std::exception& e) {
        std::cerr << "Klasör oluşturulamadı: " << e.what() << '\n';
        return 1;
    }

    std::vector<std::string> inputs;
    bool one_book = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == ONE_BOOK_OPTION) one_book = true;
        const std::string l = lower(args[i]);
        if (l.size() >= 4 && l.compare(l.size() - 4, 4, ".pdf") == 0) inputs.push_back(args[i]);
    }
    if (inputs.empty()) inputs = folder_inputs(in_dir);

    detail::console out;
    if (inputs.empty()) {
        out.line("");
        out.line("  ⚠️  Çevrilecek PDF yok.");
        out.line("  → Şu klasöre PDF at:  " + in_dir);
        out.line("");
        return 0;
    }
    out.line("");
    out.line("  " + std::to_string(inputs.size()) + " PDF bulundu. Başlıyorum...");
    out.line("");
    std::optional<std::string> book_path;
    if (one_book) {
        // The name is taken before the first report line names it; the workbook replaces the
        // empty file at the end.
        try {
            book_path = write_free(out_dir, ONE_BOOK_NAME, "");
        } catch (const std::exception& e) {
            std::cerr << "Çalışma kitabı oluşturulamadı: " << e.what() << '\n';
            return 1;
        }
    }
    batch_run run(inputs, out_dir, book_path, out);
    run.run();
    if (book_path) {
        try {
            detail::workbook(detail::one_book(run.kept_names(), run.kept()),
                             one_book_reason(run.kept()), book_path);
        } catch (const std::exception& e) {
            out.line("  ❌ " + file_name(*book_path) + "  —  HATA: " + e.what());
        }
    }
    out.line("");
    out.line("  Bitti: " + std::to_string(run.successes()) + "/" + std::to_string(inputs.size()) +
             " başarılı.");
    // Only when there is something to say: a clean run's report stays as it was.
    if (run.failing() > 0)
        out.line("  Hesabı tutmayan: " + std::to_string(run.failing()) + " dosya.");
    out.line("  Excel dosyaları:  " + out_dir);
    out.line("");
    return 0;
}

}  // namespace donustur
