// potgen: writes the gettext template of the game's texts.
//   potgen --root <repository> --out <file.pot> <folder>...
// Scans every .h and .cpp below the folders (relative to the root, in name order; tests skipped).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/locale/pot_extract.h"

namespace fs = std::filesystem;

// Collects the source files, extracts their texts, merges the entries and writes the template.
// Returns 2 when the arguments are incomplete, 1 when the output cannot be written and 0 on
// success. An option given last without its value is taken as a folder name, so a trailing "--out"
// leaves out empty and ends in the usage message.
int main(int argc, char** argv) {
    std::string root, out;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) root = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else folders.push_back(a);
    }
    if (root.empty() || out.empty() || folders.empty()) {
        std::fprintf(stderr, "usage: potgen --root <repository> --out <file.pot> <folder>...\n");
        return 2;
    }
    std::vector<std::string> files;
    for (const std::string& f : folders) {
        std::error_code ec;
        fs::path dir = fs::path(root) / f;
        // A folder that is not there is passed over, and the rest are still scanned.
        if (!fs::is_directory(dir, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path& p = it->path();
            std::string name = p.filename().string();
            if (!it->is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
            // The dot is part of the match: "bake_test.cpp" is skipped, "bake_tester.cpp" is kept.
            if (name.find("_test.") != std::string::npos || name.find("_bench.") != std::string::npos) continue;
            files.push_back(fs::relative(p, root).generic_string());
        }
    }
    // Directory iteration has no fixed order; sorting the whole list makes the result independent
    // of the file system and of the order of the folder arguments.
    std::sort(files.begin(), files.end());
    std::vector<potgen::PotEntry> all;
    for (const std::string& f : files) {
        std::ifstream in(fs::path(root) / f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto found = potgen::extract_tr_strings(ss.str(), f);
        all.insert(all.end(), found.begin(), found.end());
    }
    std::vector<potgen::PotEntry> merged = potgen::merge_entries(all);
    std::string text = potgen::write_pot(merged);
    // Written beside the target and renamed afterwards, so the old template stays in place while
    // the new text is being written. The inner block closes the stream before the rename.
    std::string tmp = out + ".part";
    {
        std::error_code ec;
        if (fs::path(out).has_parent_path()) fs::create_directories(fs::path(out).parent_path(), ec);
        std::ofstream o(tmp, std::ios::binary);
        o << text;
        if (!o) {
            std::fprintf(stderr, "potgen: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "potgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("potgen: %zu texts from %zu files into %s\n", merged.size(), files.size(), out.c_str());
    return 0;
}
