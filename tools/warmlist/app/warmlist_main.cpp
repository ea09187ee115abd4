// warmlist: writes warm_list.json into the built asset folder.
//   warmlist <asset dir>
#include <cstdio>
#include <string>

#include "tools/warmlist/warm_list.h"

// Exits with 2 on wrong usage and 1 when write_if_changed reports false. A missing asset folder is
// no error here: the listing is empty, and an empty array is written into a folder created for it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: warmlist <asset dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto files = warmlist::list_assets(dir);
    auto warm = warmlist::warm_list(files);
    if (!warmlist::write_if_changed(dir + "/" + warmlist::WARM_LIST_NAME, warmlist::warm_list_json(warm))) {
        std::fprintf(stderr, "warmlist: cannot write %s/%s\n", dir.c_str(), warmlist::WARM_LIST_NAME);
        return 1;
    }
    std::printf("warmlist: %zu of %zu asset files to warm\n", warm.size(), files.size());
    return 0;
}
