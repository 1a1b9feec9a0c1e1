// donustur: batch mode started on its own.
#include "donustur/donustur.hpp"
#include "platform/command_line.hpp"

namespace {

// The option's spelling is written out here, while main passes ONE_BOOK_OPTION and batch mode
// compares against it, so a renamed option must change in both places.
const platform::usage USAGE{
    .synopsis = "[--tek-kitap] [PDF...]",
    .description =
        "PDF dosyalarını pencere açmadan, pencerenin okuduğu gibi Excel çalışma kitaplarına\n"
        "dönüştürür: adı verilen PDF'leri, hiçbiri verilmezse \"PDF buraya at\" klasöründekileri;\n"
        "her biri \"Excel ciktilar\" klasörüne bir .xlsx dosyası olur.\n",
    .options = {{"--tek-kitap",
                 "Hepsini tek bir çalışma kitabına (\"Toplu.xlsx\") yazar: başlık satırı\n"
                 "aynı olan tablolar, ilk sütunu \"Kaynak\" (dosya adı ve sayfa) olan tek\n"
                 "bir sayfada alt alta birleşir; öbür tablolar, adı dosya adının başıyla\n"
                 "başlayan kendi sayfalarında kalır."}}};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // A value here is the exit status and ends the program before batch mode creates a folder or
    // reads a PDF.
    if (auto code =
            platform::standard_options(args, "donustur", USAGE, {donustur::ONE_BOOK_OPTION}))
        return *code;
    // The program's name stays at args[0], because batch mode looks for options and PDFs from
    // index 1.
    return donustur::main(args);
}
