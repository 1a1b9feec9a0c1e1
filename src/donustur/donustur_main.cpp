// donustur: batch mode started on its own.
#include "donustur/donustur.hpp"

int main(int argc, char** argv) {
    return donustur::main(std::vector<std::string>(argv, argv + argc));
}
