// donustur: batch mode started on its own.
#include "donustur/donustur.hpp"
#include "platform/command_line.hpp"

namespace {

constexpr const char* USAGE =
    "Kullanım: donustur [PDF...]\n"
    "PDF dosyalarını pencere açmadan Excel çalışma kitaplarına dönüştürür: adı verilen\n"
    "PDF'leri, hiçbiri verilmezse \"PDF buraya at\" klasöründekileri; her biri \"Excel ciktilar\"\n"
    "klasörüne bir .xlsx dosyası olur.\n"
    "\n"
    "  -h, --help      Bu yardımı gösterir.\n"
    "  -V, --version   Sürümü gösterir.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (auto code = platform::standard_options(args, "donustur", USAGE)) return *code;
    return donustur::main(args);
}
