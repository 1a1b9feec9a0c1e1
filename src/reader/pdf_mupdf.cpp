// The one file that talks to MuPDF. Every MuPDF call runs inside fz_try with C calls only; a
// caught error is recorded and turned into reader::pdf_error after fz_catch has finished.

#include "reader/pdf.hpp"

#include "cells/limits.hpp"
#include "image_orientation.hpp"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace reader {

namespace limits = cells::limits;

namespace {

// ---- Contexts ----

std::mutex g_locks[FZ_LOCK_MAX];

void lock_mutex(void*, int lock) { g_locks[lock].lock(); }
void unlock_mutex(void*, int lock) { g_locks[lock].unlock(); }

// MuPDF prints "error:" and "warning:" lines on stderr by default; we report through exceptions.
void silence(fz_context* ctx) {
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_set_warning_callback(ctx, nullptr, nullptr);
}

// A context of its own for each document: its store, fonts and colour conversions are shared
// with no other. Cloned contexts share one store, and documents read side by side on threads
// (batch mode) met a font another document's pages had left there freed: a crash under load.
// The locks stay for what MuPDF still keeps process-wide.
fz_context* new_document_context() {
    fz_locks_context locks{nullptr, lock_mutex, unlock_mutex};
    fz_context* ctx = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
    if (!ctx) throw pdf_error("PDF okuyucu başlatılamadı.");
    silence(ctx);
    return ctx;
}

// Runs `f`, which must make C calls only, inside fz_try; throws pdf_error(message) when MuPDF
// raised an error.
template <class F>
void guarded(fz_context* ctx, const std::string& message, F&& f) {
    volatile bool failed = false;  // set after a longjmp
    char why[256] = "";
    fz_try(ctx) { f(); }
    fz_catch(ctx) {
        failed = true;
        fz_strlcpy(why, fz_caught_message(ctx), sizeof why);
    }
    // Thrown only now, outside MuPDF's own error handling.
    if (failed) throw pdf_error(message, why);
}

template <class T, void (*Drop)(fz_context*, T*)>
struct fz_deleter {
    fz_context* ctx = nullptr;
    void operator()(T* p) const noexcept { Drop(ctx, p); }
};
template <class T, void (*Drop)(fz_context*, T*)>
using fz_ptr = std::unique_ptr<T, fz_deleter<T, Drop>>;

void drop_page(fz_context* ctx, pdf_page* p) { fz_drop_page(ctx, p ? &p->super : nullptr); }
using page_ptr = fz_ptr<pdf_page, drop_page>;
using stext_ptr = fz_ptr<fz_stext_page, fz_drop_stext_page>;
using device_ptr = fz_ptr<fz_device, fz_drop_device>;
using pixmap_ptr = fz_ptr<fz_pixmap, fz_drop_pixmap>;
using image_ptr = fz_ptr<fz_image, fz_drop_image>;
using buffer_ptr = fz_ptr<fz_buffer, fz_drop_buffer>;
using obj_ptr = fz_ptr<pdf_obj, pdf_drop_obj>;

std::string page_label(int index) { return "Sayfa " + std::to_string(index + 1); }

}  // namespace

struct pdf_document_impl {
    fz_context* ctx = nullptr;  // the document's own; owned
    ::pdf_document* doc = nullptr;
    int pages = 0;
    int claimed = 0;           // the page count the document states
    bool tree_loaded = false;  // MuPDF's map of the page tree is held
    // The page loaded last, kept: its content, images and box are asked for one after another.
    ::pdf_page* last_page = nullptr;
    int last_index = -1;
};

void pdf_document_deleter::operator()(pdf_document_impl* d) const noexcept {
    if (!d) return;
    fz_drop_page(d->ctx, d->last_page ? &d->last_page->super : nullptr);
    if (d->tree_loaded) pdf_drop_page_tree(d->ctx, d->doc);
    pdf_drop_document(d->ctx, d->doc);
    // The document's store (decoded scans, fonts) goes with its context.
    fz_drop_context(d->ctx);
    delete d;
}

namespace {

// Reads the first bytes of a file to tell a PDF from anything else before MuPDF tries to
// repair it into something.
void check_is_pdf(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw pdf_error("Dosya bulunamadı.");
    if (!std::filesystem::is_regular_file(path, ec)) throw pdf_error("Dosya okunamadı.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw pdf_error("Dosya okunamadı.");
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.empty()) throw pdf_error("Dosya boş; bir PDF değil.");
    if (head.find("%PDF") == std::string::npos) throw pdf_error("Dosya bir PDF değil.");
}

page_ptr load_page(const pdf_document& d, int index) {
    if (!d) throw pdf_error("PDF açık değil.");
    if (index < 0 || index >= d->pages) throw pdf_error(page_label(index) + " yok.");
    fz_context* ctx = d->ctx;
    if (d->last_page && d->last_index == index) {
        fz_keep_page(ctx, &d->last_page->super);
        return page_ptr(d->last_page, {ctx});
    }
    pdf_page* page = nullptr;
    guarded(ctx, page_label(index) + " okunamadı.",
            [&] { page = pdf_load_page(ctx, d->doc, index); });
    fz_drop_page(ctx, d->last_page ? &d->last_page->super : nullptr);
    fz_keep_page(ctx, &page->super);
    d->last_page = page;
    d->last_index = index;
    return page_ptr(page, {ctx});
}

// A page tree nested deeper than this is hostile, not a document: its deeper pages are not counted.
constexpr int MAX_TREE_DEPTH = 64;

// The leaves under a page tree node (C calls only: it runs inside fz_try). A node met again on
// the way down (a cycle) counts nothing; counting stops at `cap`.
int count_leaves(fz_context* ctx, pdf_obj* node, int depth, int cap) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) return pdf_is_dict(ctx, node) ? 1 : 0;
    if (depth >= MAX_TREE_DEPTH || pdf_mark_obj(ctx, node)) return 0;
    int n = 0;
    fz_try(ctx) {
        const int len = pdf_array_len(ctx, kids);
        for (int i = 0; i < len && n < cap; ++i)
            n += count_leaves(ctx, pdf_array_get(ctx, kids, i), depth + 1, cap - n);
    }
    fz_always(ctx) { pdf_unmark_obj(ctx, node); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return n;
}

// Page bounds in displayed orientation; glyphs and segments are shifted so that its top-left
// corner is the origin.
fz_rect page_bounds(fz_context* ctx, pdf_page* page, int index) {
    fz_rect r{};
    guarded(ctx, page_label(index) + " okunamadı.", [&] { r = fz_bound_page(ctx, &page->super); });
    return r;
}

}  // namespace

pdf_document pdf_open(const std::string& path) {
    check_is_pdf(path);
    fz_context* ctx = new_document_context();
    pdf_document d(new pdf_document_impl{ctx, nullptr, 0});
    guarded(ctx, "PDF dosyası bozuk; açılamadı.",
            [&] { d->doc = pdf_open_document(ctx, path.c_str()); });
    int locked = 0;
    guarded(ctx, "PDF dosyası bozuk; açılamadı.", [&] {
        if (pdf_needs_password(ctx, d->doc) && !pdf_authenticate_password(ctx, d->doc, ""))
            locked = 1;
    });
    if (locked) throw pdf_error("PDF parola korumalı; parola olmadan açılamıyor.");
    int pages = 0, repaired = 0;
    guarded(ctx, "PDF dosyası bozuk; sayfaları okunamadı.", [&] {
        pages = pdf_count_pages(ctx, d->doc);
        repaired = pdf_was_repaired(ctx, d->doc);
    });
    // A file that had to be rebuilt from its pieces and still shows no page is damaged, not empty.
    if (pages <= 0 && repaired) throw pdf_error("PDF dosyası bozuk; sayfaları okunamadı.");
    d->claimed = d->pages = pages < 0 ? 0 : pages;
    // A tree that states more pages than it holds: the pages it holds are read, the rest are
    // named as missing. With none found, MuPDF's own reason shows at the first page.
    int found = 0;
    guarded(ctx, "PDF dosyası bozuk; sayfaları okunamadı.", [&] {
        found = count_leaves(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, d->doc), "Root/Pages"), 0,
                             d->claimed);
    });
    if (found > 0 && found < d->claimed) d->pages = found;
    // Else every page is looked up in MuPDF's map of the tree, not by a walk from its root each
    // time (quadratic in the page count). The map is made only for a tree that holds all it
    // states, so that no entry of it is left unset.
    if (found == d->claimed && d->claimed > 0) {
        try {
            guarded(ctx, "", [&] { pdf_load_page_tree(ctx, d->doc); });
            d->tree_loaded = true;
        } catch (const pdf_error& e) {
            std::fprintf(stderr,
                         "varneko: page tree not mapped; pages are looked up one by one (%s)\n",
                         e.detail.c_str());
        }
    }
    return d;
}

int pdf_claimed_page_count(const pdf_document& doc) {
    if (!doc) throw pdf_error("PDF açık değil.");
    return doc->claimed;
}

int pdf_page_count(const pdf_document& doc) {
    if (!doc) throw pdf_error("PDF açık değil.");
    return doc->pages;
}

// ---- Reading a page: text through MuPDF's structured-text device, rules through ours ----

namespace {

// Segments of painted paths, collected while MuPDF walks each path. A C++ object held by
// pointer from the C device so that no destructor lives in a frame MuPDF may jump over.
struct path_collector {
    std::vector<segment>* out = nullptr;
    fz_point origin{};  // the page's top-left corner, subtracted from every point
    fz_matrix ctm{};
    bool fill = false;
    fz_point start{}, current{};
    std::vector<fz_point> subpath;  // points of the current subpath, for rectangle tests
    bool curved = false;
    bool failed = false;          // out of memory while collecting
    bool full = false;            // too many segments: the rest are ignored
    std::vector<fz_rect> filled;  // filled rectangles thicker than a rule, in page space

    // A filled rectangle no thicker than this is a rule: its middle line.
    static constexpr double thin = 3.0;

    fz_point map(float x, float y) const {
        fz_point p = fz_transform_point_xy(x, y, ctm);
        return {p.x - origin.x, p.y - origin.y};
    }
    void emit(fz_point a, fz_point b) {
        if (full) return;
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            return;
        if (out->size() >= limits::MAX_SEGMENTS) {
            full = true;
            return;
        }
        out->push_back({a.x, a.y, b.x, b.y});
    }
    void emit_rect(double x0, double y0, double x1, double y1) {
        if (fill && std::min(x1 - x0, y1 - y0) <= thin) {
            if (x1 - x0 >= y1 - y0) {
                float y = static_cast<float>((y0 + y1) / 2);
                emit({static_cast<float>(x0), y}, {static_cast<float>(x1), y});
            } else {
                float x = static_cast<float>((x0 + x1) / 2);
                emit({x, static_cast<float>(y0)}, {x, static_cast<float>(y1)});
            }
            return;
        }
        if (fill)
            filled.push_back({static_cast<float>(x0 + origin.x), static_cast<float>(y0 + origin.y),
                              static_cast<float>(x1 + origin.x),
                              static_cast<float>(y1 + origin.y)});
        fz_point a{static_cast<float>(x0), static_cast<float>(y0)};
        fz_point b{static_cast<float>(x1), static_cast<float>(y0)};
        fz_point c{static_cast<float>(x1), static_cast<float>(y1)};
        fz_point d{static_cast<float>(x0), static_cast<float>(y1)};
        emit(a, b);
        emit(b, c);
        emit(c, d);
        emit(d, a);
    }
    // Four corners in drawing order; emits the rectangle when its sides are axis-parallel.
    bool rect_from_corners(const fz_point* p) {
        constexpr double eps = 0.1;
        for (int i = 0; i < 4; ++i) {
            const fz_point& a = p[i];
            const fz_point& b = p[(i + 1) % 4];
            if (std::fabs(a.x - b.x) > eps && std::fabs(a.y - b.y) > eps) return false;
        }
        double x0 = std::min<float>({p[0].x, p[1].x, p[2].x, p[3].x});
        double x1 = std::max<float>({p[0].x, p[1].x, p[2].x, p[3].x});
        double y0 = std::min<float>({p[0].y, p[1].y, p[2].y, p[3].y});
        double y1 = std::max<float>({p[0].y, p[1].y, p[2].y, p[3].y});
        emit_rect(x0, y0, x1, y1);
        return true;
    }
    // A filled subpath counts only when it is a rectangle.
    void end_subpath() {
        if (fill && !curved) {
            size_t n = subpath.size();
            if (n == 5 && subpath[4].x == subpath[0].x && subpath[4].y == subpath[0].y) n = 4;
            if (n == 4) rect_from_corners(subpath.data());
        }
        subpath.clear();
        curved = false;
    }
};

template <class F>
void collecting(void* arg, F&& f) noexcept {
    auto* c = static_cast<path_collector*>(arg);
    if (c->failed) return;
    try {
        f(*c);
    } catch (...) {
        c->failed = true;  // raised as a pdf_error once MuPDF has left the walk
    }
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
    collecting(arg, [&](path_collector& c) {
        c.end_subpath();
        c.start = c.current = c.map(x, y);
        c.subpath.push_back(c.start);
    });
}
void walk_lineto(fz_context*, void* arg, float x, float y) {
    collecting(arg, [&](path_collector& c) {
        fz_point p = c.map(x, y);
        if (c.subpath.empty()) c.subpath.push_back(c.current);
        if (!c.fill) c.emit(c.current, p);
        c.subpath.push_back(p);
        c.current = p;
    });
}
void walk_curveto(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    collecting(arg, [&](path_collector& c) {
        c.curved = true;
        c.current = c.map(x3, y3);
        c.subpath.push_back(c.current);
    });
}
void walk_closepath(fz_context*, void* arg) {
    collecting(arg, [&](path_collector& c) {
        if (!c.fill && (c.current.x != c.start.x || c.current.y != c.start.y))
            c.emit(c.current, c.start);
        c.end_subpath();
        c.current = c.start;
        c.subpath.push_back(c.start);
    });
}
void walk_rectto(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
    collecting(arg, [&](path_collector& c) {
        c.end_subpath();
        fz_point p[4] = {c.map(x0, y0), c.map(x1, y0), c.map(x1, y1), c.map(x0, y1)};
        if (c.fill) {
            c.rect_from_corners(p);
        } else {
            for (int i = 0; i < 4; ++i) c.emit(p[i], p[(i + 1) % 4]);
        }
        c.start = c.current = p[0];
    });
}
void walk_end(void* arg) {
    collecting(arg, [](path_collector& c) { c.end_subpath(); });
}

const fz_path_walker segment_walker = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                       nullptr,     nullptr,     nullptr,      walk_rectto};

// What can be seen of each character the structured-text device received, told from the
// drawing calls around it: its clip, its render mode, its colour and what is painted later.
struct visibility_log {
    enum why : unsigned char { shown, invisible, clipped };
    struct mark {
        size_t seq = 0;  // drawing call that made the character
        why state = shown;
    };
    // An opaque painted area: a filled rectangle or an image.
    struct cover {
        fz_rect r{};
        size_t seq = 0;
        bool image = false;
        bool white = false;
        bool opaque = true;  // false for a stencil mask, which paints only its set pixels
    };
    std::vector<mark> marks;  // one per character, in the structured text's order
    std::vector<cover> covers;
    size_t seq = 0;
    std::vector<bool> groups;  // open groups: true for one that blends or fades what it paints
    int see_through = 0;       // how many of them do
    // The last character marked, so that only new ones are visited after each text call.
    fz_stext_block* block = nullptr;
    fz_stext_line* line = nullptr;
    fz_stext_char* ch = nullptr;
    bool failed = false;
};

// A device that collects the segments of painted paths and hands all text on to MuPDF's
// structured-text device, so that one run of the page serves both. Zero-filled C memory.
struct reader_device {
    fz_device super;
    fz_device* text;
    path_collector* paths;
    visibility_log* seen;
    fz_stext_page* page;
};

// The character after the last one marked, moving the mark; nullptr when there is none yet.
// The structured-text device only ever appends, so nothing before the mark changes.
fz_stext_char* next_char(fz_stext_page* page, visibility_log& v) {
    if (v.ch && v.ch->next) return v.ch = v.ch->next;
    fz_stext_block* b = v.block ? v.block : page->first_block;
    fz_stext_line* l =
        v.line ? v.line->next : (b && b->type == FZ_STEXT_BLOCK_TEXT ? b->u.t.first_line : nullptr);
    while (b) {
        if (b->type == FZ_STEXT_BLOCK_TEXT)
            for (; l; l = l->next)
                if (l->first_char) {
                    v.block = b;
                    v.line = l;
                    return v.ch = l->first_char;
                }
        b = b->next;
        l = b && b->type == FZ_STEXT_BLOCK_TEXT ? b->u.t.first_line : nullptr;
    }
    return nullptr;
}

fz_point centre(const fz_quad& q) {
    const fz_rect r = fz_rect_from_quad(q);
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

bool inside(fz_point p, const fz_rect& r) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Marks the characters the last text call added. Runs inside MuPDF's callbacks: no throwing.
void mark_new_chars(fz_context* ctx, reader_device* d, bool invisible) noexcept {
    visibility_log& v = *d->seen;
    if (v.failed) return;
    const fz_rect clip = fz_device_current_scissor(ctx, &d->super);
    const size_t seq = v.seq++;
    try {
        while (fz_stext_char* c = next_char(d->page, v)) {
            auto state = invisible ? visibility_log::invisible : visibility_log::shown;
            // A glyph the clip cuts through still shows in part and is read; one wholly
            // outside it is not seen at all.
            const fz_rect r = fz_rect_from_quad(c->quad);  // a ligature's tail has no width
            if (r.x1 < clip.x0 || r.x0 > clip.x1 || r.y1 < clip.y0 || r.y0 > clip.y1)
                state = visibility_log::clipped;
            v.marks.push_back({seq, state});
        }
    } catch (...) {
        v.failed = true;
    }
}

// Records an opaque area painted now, for the characters it hides.
void add_cover(reader_device* d, fz_rect r, bool image, bool white, bool opaque = true) noexcept {
    visibility_log& v = *d->seen;
    if (v.failed || v.see_through > 0 || fz_is_empty_rect(r)) return;
    try {
        v.covers.push_back({r, v.seq++, image, white, opaque});
    } catch (...) {
        v.failed = true;
    }
}

void run_walk(fz_context* ctx, reader_device* d, const fz_path* path, fz_matrix ctm, bool fill) {
    d->paths->ctm = ctm;
    d->paths->fill = fill;
    d->paths->subpath.clear();
    d->paths->curved = false;
    fz_walk_path(ctx, path, &segment_walker, d->paths);
    walk_end(d->paths);
}

// A colour this close to white on every channel is the paper's colour.
constexpr float paper_white = 0.94f;

bool is_white(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params cp) {
    if (!cs || !color) return false;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, cp);
    return rgb[0] >= paper_white && rgb[1] >= paper_white && rgb[2] >= paper_white;
}

void dev_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    d->paths->filled.clear();
    run_walk(ctx, d, path, ctm, true);
    if (alpha < 1) return;
    const bool white = is_white(ctx, cs, color, cp);
    const fz_rect clip = fz_device_current_scissor(ctx, dev);
    // Only the filled rectangles a page paints hide what lies under them; a curved shape's
    // box would be wider than the shape.
    for (const fz_rect& r : d->paths->filled)
        add_cover(d, fz_intersect_rect(r, clip), false, white);
}
void dev_fill_image(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, float alpha,
                    fz_color_params) {
    if (alpha < 1) return;
    auto* d = reinterpret_cast<reader_device*>(dev);
    const fz_rect clip = fz_device_current_scissor(ctx, dev);
    add_cover(d, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), clip), true, false);
}
void dev_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
                         const float*, float alpha, fz_color_params) {
    if (alpha < 1) return;
    auto* d = reinterpret_cast<reader_device*>(dev);
    const fz_rect clip = fz_device_current_scissor(ctx, dev);
    add_cover(d, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), clip), true, false, false);
}
void dev_begin_group(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int blendmode,
                     float alpha) {
    visibility_log& v = *reinterpret_cast<reader_device*>(dev)->seen;
    const bool through = blendmode != FZ_BLEND_NORMAL || alpha < 1;
    try {
        v.groups.push_back(through);
        v.see_through += through;
    } catch (...) {
        v.failed = true;
    }
}
void dev_end_group(fz_context*, fz_device* dev) {
    visibility_log& v = *reinterpret_cast<reader_device*>(dev)->seen;
    if (v.groups.empty()) return;
    v.see_through -= v.groups.back();
    v.groups.pop_back();
}
void dev_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*,
                     fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    run_walk(ctx, reinterpret_cast<reader_device*>(dev), path, ctm, false);
}
void dev_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    fz_fill_text(ctx, d->text, text, ctm, cs, color, alpha, cp);
    mark_new_chars(ctx, d, false);
}
void dev_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params cp) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    fz_stroke_text(ctx, d->text, text, stroke, ctm, cs, color, alpha, cp);
    mark_new_chars(ctx, d, false);
}
void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    fz_clip_text(ctx, d->text, text, ctm, scissor);
    mark_new_chars(ctx, d, false);
}
void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    fz_clip_stroke_text(ctx, d->text, text, stroke, ctm, scissor);
    mark_new_chars(ctx, d, false);
}
void dev_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    auto* d = reinterpret_cast<reader_device*>(dev);
    // Render mode 3: text that is never painted.
    fz_ignore_text(ctx, d->text, text, ctm);
    mark_new_chars(ctx, d, true);
}
void dev_close(fz_context* ctx, fz_device* dev) {
    fz_close_device(ctx, reinterpret_cast<reader_device*>(dev)->text);
}

fz_device* new_reader_device(fz_context* ctx, fz_device* text, path_collector* paths,
                             visibility_log* seen, fz_stext_page* page) {
    auto* d = fz_new_derived_device(ctx, reader_device);
    d->super.fill_image = dev_fill_image;
    d->super.fill_image_mask = dev_fill_image_mask;
    d->super.begin_group = dev_begin_group;
    d->super.end_group = dev_end_group;
    d->super.fill_path = dev_fill_path;
    d->super.stroke_path = dev_stroke_path;
    d->super.fill_text = dev_fill_text;
    d->super.stroke_text = dev_stroke_text;
    d->super.clip_text = dev_clip_text;
    d->super.clip_stroke_text = dev_clip_stroke_text;
    d->super.ignore_text = dev_ignore_text;
    d->super.close_device = dev_close;
    d->text = text;
    d->paths = paths;
    d->seen = seen;
    d->page = page;
    return &d->super;
}

// A code point as text keeps: control characters go; invalid ones and noncharacters (a font's
// ToUnicode may map a glyph to U+FFFE, which no workbook can hold) become U+FFFD.
bool usable_char(int c, char32_t& out) {
    if (c == '\t' || c == '\n' || c == '\r') {
        out = U' ';
        return true;
    }
    if (c < 0x20 || c == 0x7F) return false;
    const bool noncharacter = (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || noncharacter) {
        out = 0xFFFD;
        return true;
    }
    out = static_cast<char32_t>(c);
    return true;
}

// Width of a space in `font`, in units of its size; 0 when the font tells none. A monospaced
// font without a space gives the width of its digits, which is the same.
float space_em(fz_context* ctx, fz_font* font) {
    volatile float em = 0;  // set inside fz_try, read after it
    fz_try(ctx) {
        int gid = fz_encode_character(ctx, font, ' ');
        if (gid <= 0 && fz_font_is_monospaced(ctx, font)) gid = fz_encode_character(ctx, font, '0');
        if (gid > 0) em = fz_advance_glyph(ctx, font, gid, 0);
    }
    fz_catch(ctx) { em = 0; }
    // Widths outside what any text face uses are a broken width table, not a measure.
    const float width = em;
    return width >= 0.1f && width <= 1.0f ? width : 0.0f;
}

// Why a character marked `m` cannot be seen, counted in `hidden`; false when it can.
bool unseen(const visibility_log& v, const visibility_log::mark& m, const fz_stext_char& ch,
            hidden_text& hidden) {
    const fz_point p = centre(ch.quad);
    if (m.state == visibility_log::clipped) return ++hidden.clipped, true;
    if (m.state == visibility_log::invisible) {
        // A searchable scan's recognised text lies unpainted over the page's picture: that
        // text is the page's content and is kept, so the scan needs no recognition of ours.
        for (const auto& c : v.covers)
            if (c.image && inside(p, c.r)) return false;
        return ++hidden.invisible, true;
    }
    for (const auto& c : v.covers)
        if (c.seq > m.seq && c.opaque && inside(p, c.r)) return ++hidden.covered, true;
    const unsigned rgb = static_cast<unsigned>(ch.color);
    const unsigned white = static_cast<unsigned>(paper_white * 255);
    const bool white_text =
        (rgb >> 16 & 0xFF) >= white && (rgb >> 8 & 0xFF) >= white && (rgb & 0xFF) >= white;
    if (!white_text) return false;
    for (const auto& c : v.covers)
        if (c.seq < m.seq && !c.white && inside(p, c.r)) return false;
    return ++hidden.background, true;
}

void collect_glyphs(fz_context* ctx, const fz_stext_page* stext, fz_point origin,
                    const visibility_log& seen, std::vector<glyph>& out, hidden_text& hidden) {
    std::unordered_map<fz_font*, float> spaces, drawn;  // in units of the font's size
    std::vector<fz_font*> fonts;                        // of each glyph added
    const size_t first = out.size();
    size_t total = 0;
    for (const fz_stext_block* b = stext->first_block; b; b = b->next)
        if (b->type == FZ_STEXT_BLOCK_TEXT)
            for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next)
                for (const fz_stext_char* ch = l->first_char; ch; ch = ch->next) ++total;
    // Marks that do not match the characters one to one tell nothing: every character is kept.
    const bool marked = !seen.failed && seen.marks.size() == total;
    if (!marked && total > 0)
        std::fprintf(stderr, "varneko: görünmeyen metin ayıklanamadı (%zu karakter, %zu işaret)\n",
                     total, seen.marks.size());
    size_t index = 0;
    for (const fz_stext_block* b = stext->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            for (const fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                const size_t at = index++;
                if (marked && unseen(seen, seen.marks[at], *ch, hidden)) continue;
                char32_t c;
                if (!usable_char(ch->c, c)) continue;
                fz_rect r = fz_rect_from_quad(ch->quad);
                glyph g{c,
                        {r.x0 - origin.x, r.y0 - origin.y, r.x1 - origin.x, r.y1 - origin.y},
                        ch->size};
                if (!std::isfinite(g.box.x0) || !std::isfinite(g.box.y0) ||
                    !std::isfinite(g.box.x1) || !std::isfinite(g.box.y1))
                    continue;
                // Upright: the top edge of the quad runs left to right, level.
                const float dx = ch->quad.ur.x - ch->quad.ul.x, dy = ch->quad.ur.y - ch->quad.ul.y;
                g.upright = dx >= 0 && std::fabs(dy) <= 0.1f * std::max(dx, 1e-3f);
                if (ch->font) {
                    auto [it, fresh] = spaces.emplace(ch->font, 0.0f);
                    if (fresh) it->second = space_em(ctx, ch->font);
                    g.space = static_cast<double>(it->second) * ch->size;
                    if (!std::isfinite(g.space)) g.space = 0;
                    if (c == U' ' && g.upright && ch->size > 0)
                        drawn.emplace(ch->font, (r.x1 - r.x0) / ch->size);
                }
                out.push_back(g);
                fonts.push_back(ch->font);
            }
        }
    }
    // A font that tells no space width (a subset without a character map) still draws its
    // spaces, each as wide as the pen moves: that is its width. A monospaced face's space is 0.6
    // of its size; a wider one is a full-width space of a CJK face, no measure of word gaps.
    constexpr float widest_space = 0.65f, narrowest_space = 0.1f;
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].space > 0) continue;
        const auto it = drawn.find(fonts[i - first]);
        if (it != drawn.end() && it->second >= narrowest_space && it->second <= widest_space)
            out[i].space = static_cast<double>(it->second) * out[i].size;
    }
}

}  // namespace

page_content pdf_read_page(const pdf_document& doc, int index) {
    page_ptr page = load_page(doc, index);
    fz_context* ctx = doc->ctx;
    fz_rect bounds = page_bounds(ctx, page.get(), index);
    page_content out;
    out.width = bounds.x1 - bounds.x0;
    out.height = bounds.y1 - bounds.y0;

    path_collector paths;
    paths.out = &out.segments;
    paths.origin = {bounds.x0, bounds.y0};

    const std::string failed = page_label(index) + " okunamadı.";
    stext_ptr stext(nullptr, {ctx});
    guarded(ctx, failed, [&] { stext.reset(fz_new_stext_page(ctx, bounds)); });
    // Our own word grouping decides about gaps: MuPDF must not invent spaces.
    fz_stext_options opts{};
    opts.flags = FZ_STEXT_INHIBIT_SPACES | FZ_STEXT_MEDIABOX_CLIP;
    device_ptr text_dev(nullptr, {ctx});
    guarded(ctx, failed, [&] { text_dev.reset(fz_new_stext_device(ctx, stext.get(), &opts)); });
    visibility_log seen;
    device_ptr dev(nullptr, {ctx});
    guarded(ctx, failed,
            [&] { dev.reset(new_reader_device(ctx, text_dev.get(), &paths, &seen, stext.get())); });
    guarded(ctx, failed, [&] {
        fz_run_page(ctx, &page->super, dev.get(), fz_identity, nullptr);
        fz_close_device(ctx, dev.get());
    });
    if (paths.failed) throw pdf_error(failed + " Bellek yetmedi.");
    collect_glyphs(ctx, stext.get(), {bounds.x0, bounds.y0}, seen, out.glyphs, out.hidden);
    return out;
}

// ---- Images ----

namespace {

// Image XObjects of `resources` and of the forms it uses, depth first in dictionary order.
void collect_images(fz_context* ctx, pdf_obj* resources, std::unordered_set<int>& seen,
                    std::vector<int>& out, int depth) {
    // Forms nest; a cycle is stopped by `seen`, absurd depth by this bound.
    if (!resources || depth > 64) return;
    pdf_obj* xobjects = nullptr;
    int n = 0;
    guarded(ctx, "Sayfanın resimleri okunamadı.", [&] {
        xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        n = pdf_dict_len(ctx, xobjects);
    });
    for (int i = 0; i < n; ++i) {
        pdf_obj* xobj = nullptr;
        int num = 0, is_image = 0, is_form = 0;
        pdf_obj* inner = nullptr;
        guarded(ctx, "Sayfanın resimleri okunamadı.", [&] {
            xobj = pdf_dict_get_val(ctx, xobjects, i);
            num = pdf_to_num(ctx, xobj);
            if (num > 0 && pdf_is_stream(ctx, xobj)) {
                pdf_obj* subtype = pdf_dict_get(ctx, xobj, PDF_NAME(Subtype));
                is_image = pdf_name_eq(ctx, subtype, PDF_NAME(Image));
                is_form = pdf_name_eq(ctx, subtype, PDF_NAME(Form));
                if (is_form) inner = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
            }
        });
        if (num <= 0 || !seen.insert(num).second) continue;
        if (is_image) out.push_back(num);
        if (is_form) collect_images(ctx, inner, seen, out, depth + 1);
    }
}

}  // namespace

std::vector<int> pdf_page_images(const pdf_document& doc, int index) {
    page_ptr page = load_page(doc, index);
    fz_context* ctx = doc->ctx;
    pdf_obj* resources = nullptr;
    guarded(ctx, page_label(index) + " okunamadı.",
            [&] { resources = pdf_page_resources(ctx, page.get()); });
    std::unordered_set<int> seen;
    std::vector<int> out;
    collect_images(ctx, resources, seen, out, 0);
    return out;
}

namespace {

std::string buffer_bytes(fz_context* ctx, fz_buffer* buf) {
    unsigned char* data = nullptr;
    size_t len = fz_buffer_storage(ctx, buf, &data);
    return std::string(reinterpret_cast<const char*>(data), len);
}

// The image stream `xref` (kept), or nullptr when the number names no image.
obj_ptr load_image_object(const pdf_document& doc, int xref) {
    if (!doc) throw pdf_error("PDF açık değil.");
    fz_context* ctx = doc->ctx;
    obj_ptr obj(nullptr, {ctx});
    int is_image = 0;
    const std::string failed = "Resim " + std::to_string(xref) + " okunamadı.";
    guarded(ctx, failed, [&] {
        if (xref > 0 && xref < pdf_xref_len(ctx, doc->doc)) {
            // An indirect reference: pdf_is_stream and pdf_load_image need the object number.
            obj.reset(pdf_new_indirect(ctx, doc->doc, xref, 0));
            is_image =
                pdf_is_stream(ctx, obj.get()) &&
                pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Subtype)), PDF_NAME(Image));
        }
    });
    if (!is_image) obj.reset();
    return obj;
}

}  // namespace

std::optional<image_info> pdf_image_info(const pdf_document& doc, int xref) {
    obj_ptr obj = load_image_object(doc, xref);
    if (!obj) return std::nullopt;
    fz_context* ctx = doc->ctx;
    image_info info;
    int jpx = 0, jpeg = 0, w = 0, h = 0;
    image_ptr img(nullptr, {ctx});
    guarded(ctx, "Resim " + std::to_string(xref) + " okunamadı.", [&] {
        jpx = pdf_is_jpx_image(ctx, obj.get());
        if (jpx) {
            // Loading a JPEG 2000 image decodes it; its dictionary tells the size.
            w = pdf_dict_get_int(ctx, obj.get(), PDF_NAME(Width));
            h = pdf_dict_get_int(ctx, obj.get(), PDF_NAME(Height));
        } else {
            img.reset(pdf_load_image(ctx, doc->doc, obj.get()));
            w = img->w;
            h = img->h;
            fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, img.get());
            jpeg = cbuf && cbuf->params.type == FZ_IMAGE_JPEG;
        }
    });
    info.width = w;
    info.height = h;
    info.ext = jpx ? "jpx" : jpeg ? "jpeg" : "png";
    return info;
}

std::optional<image_data> pdf_extract_image(const pdf_document& doc, int xref, int min_side) {
    obj_ptr obj = load_image_object(doc, xref);
    if (!obj) return std::nullopt;
    fz_context* ctx = doc->ctx;
    const std::string failed = "Resim " + std::to_string(xref) + " çıkarılamadı.";
    int jpx = 0, dct_only = 0, w = 0, h = 0;
    guarded(ctx, failed, [&] {
        jpx = pdf_is_jpx_image(ctx, obj.get());
        w = pdf_dict_get_int(ctx, obj.get(), PDF_NAME(Width));
        h = pdf_dict_get_int(ctx, obj.get(), PDF_NAME(Height));
        pdf_obj* filter = pdf_dict_get(ctx, obj.get(), PDF_NAME(Filter));
        if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) == 1)
            filter = pdf_array_get(ctx, filter, 0);
        dct_only = pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode));
    });
    image_data out;
    out.width = w;
    out.height = h;
    out.ext = jpx ? "jpx" : dct_only ? "jpeg" : "png";
    // Icons and bullets are skipped on the dictionary's word, without decoding them.
    if (w > 0 && h > 0 && (w < min_side || h < min_side)) return out;
    const bool huge = static_cast<double>(w) * h > static_cast<double>(limits::MAX_IMAGE_PIXELS);
    if (huge && !jpx && !dct_only) {
        out.too_large = true;
        return out;
    }
    image_ptr img(nullptr, {ctx});
    buffer_ptr buf(nullptr, {ctx});
    int jpeg = 0;
    guarded(ctx, failed, [&] {
        if (jpx) {
            // The stream with the JPXDecode filter left undone: the original .jp2 bytes. MuPDF
            // would decode the whole image to load it, so it is never loaded here.
            buf.reset(pdf_load_stream_number(ctx, doc->doc, xref));
            return;
        }
        if (huge) {
            // A JPEG's stored bytes are its file: written as they are, never decoded.
            buf.reset(pdf_load_raw_stream_number(ctx, doc->doc, xref));
            jpeg = 1;
            return;
        }
        img.reset(pdf_load_image(ctx, doc->doc, obj.get()));
        fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, img.get());
        if (cbuf && cbuf->params.type == FZ_IMAGE_JPEG && cbuf->buffer) {
            jpeg = 1;
            buf.reset(fz_keep_buffer(ctx, cbuf->buffer));
        } else {
            buf.reset(fz_new_buffer_from_image_as_png(ctx, img.get(), fz_default_color_params));
        }
    });
    if (img) {
        out.width = img->w;
        out.height = img->h;
    }
    out.ext = jpx ? "jpx" : jpeg ? "jpeg" : "png";
    if (buf) out.bytes = buffer_bytes(ctx, buf.get());
    return out;
}

// ---- A page that is one picture ----

namespace {

// Another image over this share of the page makes the page more than one picture.
constexpr double OTHER_IMAGE_SHARE = 0.1;

// Notes the largest image a page draws (kept) and how large the next largest is.
struct picture_device {
    fz_device super;
    fz_image* largest;
    fz_matrix ctm;
    double largest_area, second_area;
};
void picture_fill_image(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float,
                        fz_color_params) {
    auto* d = reinterpret_cast<picture_device*>(dev);
    const fz_rect r = fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm),
                                        fz_device_current_scissor(ctx, dev));
    const double area = fz_is_empty_rect(r) ? 0 : double(r.x1 - r.x0) * double(r.y1 - r.y0);
    if (area <= d->largest_area) {
        d->second_area = std::max(d->second_area, area);
        return;
    }
    d->second_area = d->largest_area;
    fz_drop_image(ctx, d->largest);
    d->largest = fz_keep_image(ctx, img);
    d->ctm = ctm;
    d->largest_area = area;
}
void picture_drop(fz_context* ctx, fz_device* dev) {
    fz_drop_image(ctx, reinterpret_cast<picture_device*>(dev)->largest);
}

// The image's pixels as RGB rows, at most limits::MAX_IMAGE_PIXELS: MuPDF decodes a larger one
// at a half, a quarter... of its size. C calls only.
fz_pixmap* picture_pixels(fz_context* ctx, fz_image* img) {
    const double pixels = double(img->w) * double(img->h);
    const double shrink = std::min(1.0, std::sqrt(double(limits::MAX_IMAGE_PIXELS) / pixels));
    fz_matrix want = fz_scale(float(img->w * shrink), float(img->h * shrink));
    fz_pixmap* pix = fz_get_pixmap_from_image(ctx, img, nullptr, &want, nullptr, nullptr);
    if (pix->n == 3 && !pix->alpha && fz_colorspace_is_rgb(ctx, pix->colorspace)) return pix;
    fz_pixmap* rgb = nullptr;
    fz_try(ctx) rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr,
                                        fz_default_color_params, 0);
    fz_always(ctx) fz_drop_pixmap(ctx, pix);
    fz_catch(ctx) fz_rethrow(ctx);
    return rgb;
}

}  // namespace

std::optional<page_photo> pdf_page_photo(const pdf_document& doc, int index, double min_cover) {
    page_ptr page = load_page(doc, index);
    fz_context* ctx = doc->ctx;
    const fz_rect bounds = page_bounds(ctx, page.get(), index);
    const std::string failed = page_label(index) + " okunamadı.";
    device_ptr dev(nullptr, {ctx});
    guarded(ctx, failed, [&] {
        auto* d = fz_new_derived_device(ctx, picture_device);
        d->super.fill_image = picture_fill_image;
        d->super.drop_device = picture_drop;
        dev.reset(&d->super);
    });
    guarded(ctx, failed, [&] {
        fz_run_page(ctx, &page->super, dev.get(), fz_identity, nullptr);
        fz_close_device(ctx, dev.get());
    });
    const auto* d = reinterpret_cast<const picture_device*>(dev.get());
    const double area = double(bounds.x1 - bounds.x0) * double(bounds.y1 - bounds.y0);
    if (!d->largest || !(area > 0) || d->largest_area < min_cover * area ||
        d->second_area > OTHER_IMAGE_SHARE * area)
        return std::nullopt;

    pixmap_ptr pix(nullptr, {ctx});
    orientation stored = 1;
    guarded(ctx, page_label(index) + " görüntüye çevrilemedi.", [&] {
        pix.reset(picture_pixels(ctx, d->largest));
        fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, d->largest);
        if (cbuf && cbuf->params.type == FZ_IMAGE_JPEG && cbuf->buffer)
            stored = jpeg_orientation(cbuf->buffer->data, cbuf->buffer->len);
    });
    page_photo out;
    out.cover = std::min(1.0, d->largest_area / area);
    out.rgb.width = pix->w;
    out.rgb.height = pix->h;
    const size_t row = static_cast<size_t>(pix->w) * 3;
    out.rgb.rgb.resize(row * static_cast<size_t>(pix->h));
    for (int y = 0; y < pix->h; ++y)
        std::memcpy(out.rgb.rgb.data() + row * static_cast<size_t>(y),
                    pix->samples + static_cast<ptrdiff_t>(y) * pix->stride, row);
    pix.reset();
    // A page that turns its picture shows it as meant; one that shows it as stored leaves the
    // turn to the camera's tag.
    const fz_matrix m = d->ctm;
    const orientation placed = placement_orientation(m.a, m.b, m.c, m.d);
    out.rgb = oriented(out.rgb, placed != 1 ? placed : stored);
    return out;
}

// ---- Rendering ----

rect pdf_page_box(const pdf_document& doc, int index) {
    page_ptr page = load_page(doc, index);
    const fz_rect b = page_bounds(doc->ctx, page.get(), index);
    return {0, 0, b.x1 - b.x0, b.y1 - b.y0};
}

pixmap pdf_render_rgb(const pdf_document& doc, int index, double zoom) {
    page_ptr page = load_page(doc, index);
    fz_context* ctx = doc->ctx;
    fz_rect bounds = page_bounds(ctx, page.get(), index);
    const std::string failed = page_label(index) + " görüntüye çevrilemedi.";
    if (!std::isfinite(zoom) || zoom <= 0) throw pdf_error(failed);
    // A pixmap beyond the limit is a mistake, not a page: refuse it before allocating.
    double w = (bounds.x1 - bounds.x0) * zoom, h = (bounds.y1 - bounds.y0) * zoom;
    if (!(w * h <= limits::MAX_RENDER_PIXELS) || w > limits::MAX_RENDER_SIDE ||
        h > limits::MAX_RENDER_SIDE)
        throw pdf_error(failed + " Sayfa çok büyük.");

    pixmap_ptr pix(nullptr, {ctx});
    float z = static_cast<float>(zoom);
    guarded(ctx, failed, [&] {
        pix.reset(
            fz_new_pixmap_from_page(ctx, &page->super, fz_scale(z, z), fz_device_rgb(ctx), 0));
    });
    pixmap out;
    out.width = pix->w;
    out.height = pix->h;
    const size_t row = static_cast<size_t>(pix->w) * 3;
    out.rgb.resize(row * static_cast<size_t>(pix->h));
    for (int y = 0; y < pix->h; ++y)
        std::memcpy(out.rgb.data() + row * static_cast<size_t>(y),
                    pix->samples + static_cast<ptrdiff_t>(y) * pix->stride, row);
    return out;
}

std::string pdf_render_png(const pdf_document& doc, int index, double zoom) {
    const pixmap rgb = pdf_render_rgb(doc, index, zoom);
    fz_context* ctx = doc->ctx;
    buffer_ptr buf(nullptr, {ctx});
    pixmap_ptr pix(nullptr, {ctx});
    guarded(ctx, page_label(index) + " görüntüye çevrilemedi.", [&] {
        // MuPDF only reads these samples while it encodes; they stay ours.
        pix.reset(fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), rgb.width, rgb.height, nullptr,
                                          0, rgb.width * 3,
                                          const_cast<unsigned char*>(rgb.rgb.data())));
        buf.reset(fz_new_buffer_from_pixmap_as_png(ctx, pix.get(), fz_default_color_params));
    });
    return buffer_bytes(ctx, buf.get());
}

}  // namespace reader
