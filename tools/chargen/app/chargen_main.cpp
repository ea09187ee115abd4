// chargen: writes the character models into the asset folder.
//
//     chargen --out <asset dir>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/chargen/characters.h"

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // An `--out` that ends the line has no value and falls through to the error below. When it
        // is given twice, the last folder wins.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
        else {
            std::fprintf(stderr, "chargen: unknown argument '%s'\nusage: chargen --out <asset dir>\n", argv[i]);
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: chargen --out <asset dir>\n");
        return 2;
    }
    std::string error;
    // Exit code 1 means the writing failed, while 2 is kept for a wrong command line.
    if (!chargen::write_all(out, &error)) {
        std::fprintf(stderr, "chargen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
