// PDF fixtures through MuPDF's document writer; see fixture_pdf.hpp.
#include "fixture_pdf.hpp"

#include <jpeglib.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace fixture {
namespace {

const char* const FONT_DIR = "/usr/share/fonts/truetype/dejavu/";

// The faces a text may ask for, loaded when first asked; dropped by drop_fonts.
using font_set = std::map<std::string, fz_font*>;

fz_font* font_for(fz_context* ctx, font_set& fonts, const std::string& name) {
    fz_font*& f = fonts[name];
    if (!f) {
        const std::string file = name == "mono"    ? "DejaVuSansMono.ttf"
                                 : name == "serif" ? "DejaVuSerif.ttf"
                                 : name == "bold"  ? "DejaVuSans-Bold.ttf"
                                                   : "DejaVuSans.ttf";
        f = fz_new_font_from_file(ctx, nullptr, (FONT_DIR + file).c_str(), 0, 0);
    }
    return f;
}

void drop_fonts(fz_context* ctx, font_set& fonts) {
    for (auto& [name, f] : fonts) fz_drop_font(ctx, f);
    fonts.clear();
}

struct ctx_holder {
    fz_context* ctx = nullptr;
    ctx_holder() {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (!ctx) throw std::runtime_error("fixture: no MuPDF context");
        fz_register_document_handlers(ctx);
        fz_set_warning_callback(ctx, nullptr, nullptr);
        fz_set_error_callback(ctx, nullptr, nullptr);
    }
    ~ctx_holder() { fz_drop_context(ctx); }
};

// Called after fz_catch has finished, never inside it.
void fail(const std::string& message) { throw std::runtime_error("fixture: " + message); }

// Everything MuPDF needs for one page, made inside one fz_try by draw_page.
void draw_page(fz_context* ctx, fz_device* dev, font_set& fonts, const page& p) {
    const float black[3] = {0, 0, 0};
    fz_colorspace* rgb = fz_device_rgb(ctx);
    // Keyed images are placed afterwards as one shared object (see finish_pages).
    for (const auto& im : p.images) {
        if (!im.key.empty()) continue;
        fz_buffer* buf = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(im.bytes.data()), im.bytes.size());
        fz_image* img = nullptr;
        fz_var(img);
        fz_try(ctx) img = fz_new_image_from_buffer(ctx, buf);
        fz_always(ctx) fz_drop_buffer(ctx, buf);
        fz_catch(ctx) fz_rethrow(ctx);
        fz_matrix m = {
            static_cast<float>(im.w), 0, 0, static_cast<float>(im.h), static_cast<float>(im.x),
            static_cast<float>(im.y)};
        fz_try(ctx) fz_fill_image(ctx, dev, img, m, 1, fz_default_color_params);
        fz_always(ctx) fz_drop_image(ctx, img);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    for (const auto& b : p.boxes) {
        fz_path* path = fz_new_path(ctx);
        fz_rectto(ctx, path, static_cast<float>(b.x), static_cast<float>(b.y),
                  static_cast<float>(b.x + b.w), static_cast<float>(b.y + b.h));
        const float shade[3] = {static_cast<float>(b.grey), static_cast<float>(b.grey),
                                static_cast<float>(b.grey)};
        if (b.filled) {
            fz_fill_path(ctx, dev, path, 0, fz_identity, rgb, shade, 1, fz_default_color_params);
        } else {
            fz_stroke_state* st = fz_new_stroke_state(ctx);
            st->linewidth = static_cast<float>(b.width);
            fz_stroke_path(ctx, dev, path, st, fz_identity, rgb, shade, 1, fz_default_color_params);
            fz_drop_stroke_state(ctx, st);
        }
        fz_drop_path(ctx, path);
    }
    for (const auto& l : p.lines) {
        fz_path* path = fz_new_path(ctx);
        fz_moveto(ctx, path, static_cast<float>(l.x0), static_cast<float>(l.y0));
        fz_lineto(ctx, path, static_cast<float>(l.x1), static_cast<float>(l.y1));
        fz_stroke_state* st = fz_new_stroke_state(ctx);
        st->linewidth = static_cast<float>(l.width);
        fz_stroke_path(ctx, dev, path, st, fz_identity, rgb, black, 1, fz_default_color_params);
        fz_drop_stroke_state(ctx, st);
        fz_drop_path(ctx, path);
    }
    for (const auto& t : p.texts) {
        fz_text* text = fz_new_text(ctx);
        // Glyph space is y-up, the device's page space y-down.
        const float size = static_cast<float>(t.size);
        fz_matrix trm = {size, 0, 0, -size, static_cast<float>(t.x), static_cast<float>(t.y)};
        if (t.upward) trm = {0, -size, -size, 0, static_cast<float>(t.x), static_cast<float>(t.y)};
        fz_font* font = font_for(ctx, fonts, t.font);
        if (t.spacing == 0) {
            fz_show_string(ctx, text, font, trm, t.s.c_str(), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        } else {
            // One character at a time, the pen moved on by the spacing after each.
            for (const char* c = t.s.c_str(); *c;) {
                int ucs = 0;
                int n = fz_chartorune(&ucs, c);
                char one[8] = {};
                for (int k = 0; k < n && k < 7; ++k) one[k] = c[k];
                trm = fz_show_string(ctx, text, font, trm, one, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
                trm.e += static_cast<float>(t.spacing);
                c += n;
            }
        }
        fz_fill_text(ctx, dev, text, fz_identity, rgb, black, 1, fz_default_color_params);
        fz_drop_text(ctx, text);
    }
}

// Appends a content stream to a page.
void append_content(fz_context* ctx, pdf_document* doc, pdf_obj* pobj, const std::string& ops) {
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(ops.data()), ops.size());
    pdf_obj* stream = nullptr;
    fz_try(ctx) stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    pdf_obj* contents = pdf_dict_get(ctx, pobj, PDF_NAME(Contents));
    pdf_obj* arr = pdf_new_array(ctx, doc, 2);
    if (pdf_is_array(ctx, contents)) {
        for (int k = 0; k < pdf_array_len(ctx, contents); ++k)
            pdf_array_push(ctx, arr, pdf_array_get(ctx, contents, k));
    } else if (contents) {
        pdf_array_push(ctx, arr, contents);
    }
    pdf_array_push_drop(ctx, arr, stream);
    pdf_dict_put_drop(ctx, pobj, PDF_NAME(Contents), arr);
}

// Adds one image object to the document; MuPDF's error passes on to the caller's fz_try. A
// function of its own, so that no setjmp sits in the loop over the pages and their images.
pdf_obj* add_image(fz_context* ctx, pdf_document* doc, const std::string& bytes) {
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_buffer* buf = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    fz_image* img = nullptr;
    fz_var(img);
    fz_try(ctx) {
        img = fz_new_image_from_buffer(ctx, buf);
        ref = pdf_add_image(ctx, doc, img);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, img);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return ref;
}

// Sets /Rotate, places keyed (shared) images and appends raw content where a page asks.
void finish_pages(const std::string& path, const std::vector<page>& pages) {
    bool needed = false;
    for (const auto& p : pages) {
        needed = needed || p.rotate != 0 || !p.raw.empty();
        for (const auto& im : p.images) needed = needed || !im.key.empty();
    }
    if (!needed) return;
    ctx_holder h;
    fz_context* ctx = h.ctx;
    pdf_document* doc = nullptr;
    std::map<std::string, pdf_obj*> shared;
    std::string err;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        for (size_t i = 0; i < pages.size(); ++i) {
            const page& p = pages[i];
            pdf_obj* pobj = pdf_lookup_page_obj(ctx, doc, static_cast<int>(i));
            if (p.rotate) pdf_dict_put_int(ctx, pobj, PDF_NAME(Rotate), p.rotate);
            std::string ops;
            int n = 0;
            for (const auto& im : p.images) {
                if (im.key.empty()) continue;
                pdf_obj*& ref = shared[im.key];
                if (!ref) ref = add_image(ctx, doc, im.bytes);
                pdf_obj* res = pdf_dict_get(ctx, pobj, PDF_NAME(Resources));
                if (!res) res = pdf_dict_put_dict(ctx, pobj, PDF_NAME(Resources), 2);
                pdf_obj* xobj = pdf_dict_get(ctx, res, PDF_NAME(XObject));
                if (!xobj) xobj = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 2);
                const std::string name = "FxIm" + std::to_string(n++);
                pdf_dict_puts(ctx, xobj, name.c_str(), ref);
                char buf[256];
                std::snprintf(buf, sizeof buf, "q %g 0 0 %g %g %g cm /%s Do Q\n", im.w, im.h, im.x,
                              p.height - im.y - im.h, name.c_str());
                ops += buf;
            }
            ops += p.raw;
            if (!ops.empty()) append_content(ctx, doc, pobj, ops);
        }
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    }
    fz_always(ctx) {
        for (auto& [k, ref] : shared) pdf_drop_obj(ctx, ref);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) err = std::string("MuPDF: ") + fz_caught_message(ctx);
    if (!err.empty()) fail(err);
}

}  // namespace

void write_pdf(const std::string& path, const std::vector<page>& pages) {
    ctx_holder h;
    fz_context* ctx = h.ctx;
    fz_document_writer* wri = nullptr;
    font_set fonts;
    std::string err;
    fz_var(wri);
    fz_try(ctx) {
        wri = fz_new_pdf_writer(ctx, path.c_str(), "");
        for (const auto& p : pages) {
            fz_rect box = {0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
            fz_device* dev = fz_begin_page(ctx, wri, box);
            draw_page(ctx, dev, fonts, p);
            fz_end_page(ctx, wri);
        }
        fz_close_document_writer(ctx, wri);
    }
    fz_always(ctx) {
        fz_drop_document_writer(ctx, wri);
        drop_fonts(ctx, fonts);
    }
    fz_catch(ctx) err = std::string("MuPDF: ") + fz_caught_message(ctx);
    if (!err.empty()) fail(err);
    finish_pages(path, pages);
}

double text_width(const std::string& s, double size, const std::string& font) {
    ctx_holder h;
    fz_context* ctx = h.ctx;
    font_set fonts;
    float width = 0;
    std::string err;
    fz_try(ctx) {
        fz_font* f = font_for(ctx, fonts, font);
        for (const char* c = s.c_str(); *c;) {
            int ucs = 0;
            c += fz_chartorune(&ucs, c);
            width += fz_advance_glyph(ctx, f, fz_encode_character(ctx, f, ucs), 0);
        }
    }
    fz_always(ctx) drop_fonts(ctx, fonts);
    fz_catch(ctx) err = std::string("MuPDF: ") + fz_caught_message(ctx);
    if (!err.empty()) fail(err);
    return width * size;
}

void add_ruled_table(page& p, double x, double y, const std::vector<double>& col_widths,
                     double row_h, const std::vector<std::vector<std::string>>& cells,
                     double size) {
    double total_w = 0;
    for (double w : col_widths) total_w += w;
    const double total_h = row_h * static_cast<double>(cells.size());
    for (size_t r = 0; r <= cells.size(); ++r) {
        const double yy = y + row_h * static_cast<double>(r);
        p.lines.push_back({x, yy, x + total_w, yy});
    }
    double xx = x;
    for (size_t c = 0; c <= col_widths.size(); ++c) {
        p.lines.push_back({xx, y, xx, y + total_h});
        if (c < col_widths.size()) xx += col_widths[c];
    }
    for (size_t r = 0; r < cells.size(); ++r) {
        double cx = x;
        for (size_t c = 0; c < cells[r].size() && c < col_widths.size(); ++c) {
            const std::string& s = cells[r][c];
            double ty = y + row_h * static_cast<double>(r) + size + 2;
            size_t start = 0;
            while (start <= s.size()) {
                size_t nl = s.find('\n', start);
                std::string part = s.substr(start, nl == std::string::npos ? nl : nl - start);
                if (!part.empty()) p.texts.push_back({cx + 2, ty, part, size});
                if (nl == std::string::npos) break;
                start = nl + 1;
                ty += size + 1;
            }
            cx += col_widths[c];
        }
    }
}

std::string png_bytes(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    ctx_holder hold;
    fz_context* ctx = hold.ctx;
    fz_pixmap* pix = nullptr;
    fz_buffer* buf = nullptr;
    std::string out, err;
    fz_var(pix);
    fz_var(buf);
    fz_try(ctx) {
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
        unsigned char* s = fz_pixmap_samples(ctx, pix);
        for (int i = 0; i < w * h; ++i) {
            s[i * 3] = r;
            s[i * 3 + 1] = g;
            s[i * 3 + 2] = b;
        }
        buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        unsigned char* data = nullptr;
        size_t n = fz_buffer_storage(ctx, buf, &data);
        out.assign(reinterpret_cast<char*>(data), n);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) err = std::string("MuPDF: ") + fz_caught_message(ctx);
    if (!err.empty()) fail(err);
    return out;
}

std::string jpeg_rows(int w, int h, int quality,
                      const std::function<void(int y, unsigned char* row)>& fill,
                      bool exif_quarter_turn) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (exif_quarter_turn) {
        // "Exif\0\0", a little-endian TIFF header, one directory of one entry: orientation 6.
        static const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0,    'I', 'I', 42, 0, 8,
                                             0,   0,   0,   1,   0, 0x12, 1,   3,   0,  1, 0,
                                             0,   0,   6,   0,   0, 0,    0,   0,   0,  0};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(static_cast<int>(cinfo.next_scanline), row.data());
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(mem), size);
    free(mem);
    return out;
}

std::string jpeg_bytes(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    return jpeg_rows(w, h, 90, [&](int, unsigned char* row) {
        for (int i = 0; i < w; ++i) {
            row[static_cast<size_t>(i) * 3] = r;
            row[static_cast<size_t>(i) * 3 + 1] = g;
            row[static_cast<size_t>(i) * 3 + 2] = b;
        }
    });
}

page scanned_page(const std::string& source_pdf, int index, int dpi) {
    ctx_holder hold;
    fz_context* ctx = hold.ctx;
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    fz_buffer* buf = nullptr;
    page out;
    std::string err;
    fz_var(doc);
    fz_var(pix);
    fz_var(buf);
    fz_try(ctx) {
        doc = fz_open_document(ctx, source_pdf.c_str());
        fz_page* pg = fz_load_page(ctx, doc, index);
        fz_rect bounds = fz_bound_page(ctx, pg);
        fz_drop_page(ctx, pg);
        const float z = static_cast<float>(dpi) / 72.0f;
        pix =
            fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(z, z), fz_device_rgb(ctx), 0);
        buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        unsigned char* data = nullptr;
        size_t n = fz_buffer_storage(ctx, buf, &data);
        out.width = bounds.x1 - bounds.x0;
        out.height = bounds.y1 - bounds.y0;
        out.images.push_back(
            {0, 0, out.width, out.height, std::string(reinterpret_cast<char*>(data), n), ""});
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) err = std::string("MuPDF: ") + fz_caught_message(ctx);
    if (!err.empty()) fail(err);
    return out;
}

std::string raw_pdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void claim_page_count(const std::string& path, int count) {
    std::ifstream in(path, std::ios::binary);
    std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = pdf.find("/Count ");
    if (at == std::string::npos) throw std::runtime_error("no page count in " + path);
    const std::size_t digits = at + 7, end = pdf.find_first_not_of("0123456789", digits);
    pdf.replace(digits, end - digits, std::to_string(count));
    std::ofstream(path, std::ios::binary) << pdf;
}

}  // namespace fixture
