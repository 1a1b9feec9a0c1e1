// donustur: batch mode started on its own.
#include "donustur/donustur.hpp"
#include "platform/command_line.hpp"

namespace {

const platform::usage USAGE{
    .synopsis = "[PDF...]",
    .description =
        "PDF dosyalarını pencere açmadan Excel çalışma kitaplarına dönüştürür: adı verilen\n"
        "PDF'leri, hiçbiri verilmezse \"PDF buraya at\" klasöründekileri; her biri \"Excel ciktilar\"\n"
        "klasörüne bir .xlsx dosyası olur.\n",
    .options = {}};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (auto code = platform::standard_options(args, "donustur", USAGE)) return *code;
    return donustur::main(args);
}
