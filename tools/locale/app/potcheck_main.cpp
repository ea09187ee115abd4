// potcheck: checks translation catalogues against the template.
//   potcheck --pot <brinefall.pot> [--stamp <file>] <catalogue.po>...
// Prints one line per problem and fails when any catalogue drifts from the template; writes the
// stamp file when all match.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/locale/po_check.h"

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pot_path, stamp;
    std::vector<std::string> catalogues;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pot" && i + 1 < argc) pot_path = argv[++i];
        else if (a == "--stamp" && i + 1 < argc) stamp = argv[++i];
        else catalogues.push_back(a);
    }
    std::string pot;
    if (pot_path.empty() || !read_file(pot_path, pot)) {
        std::fprintf(stderr, "usage: potcheck --pot <brinefall.pot> [--stamp <file>] <catalogue.po>...\n");
        return 2;
    }
    size_t problems = 0;
    for (const std::string& c : catalogues) {
        std::string text;
        if (!read_file(c, text)) {
            std::fprintf(stderr, "%s: cannot be read\n", c.c_str());
            ++problems;
            continue;
        }
        for (const std::string& p : potgen::check_catalogue(pot, text, c)) {
            std::fprintf(stderr, "%s\n", p.c_str());
            ++problems;
        }
    }
    if (problems) {
        std::fprintf(stderr, "potcheck: %zu problem(s); every catalogue must translate the whole template\n", problems);
        return 1;
    }
    if (!stamp.empty()) std::ofstream(stamp) << "ok\n";
    std::printf("potcheck: %zu catalogue(s) match the template\n", catalogues.size());
    return 0;
}
