// assetlist: writes asset_manifest.json and warm_list.json into the built asset folder.
//   assetlist <asset dir>
#include <cstdio>
#include <string>

#include "tools/assetlist/asset_lists.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetlist <asset dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto files = assetlist::list_assets(dir);
    auto warm = assetlist::warm_list(files);
    bool ok = assetlist::write_if_changed(dir + "/" + assetlist::MANIFEST_NAME, assetlist::manifest_json(files));
    ok = assetlist::write_if_changed(dir + "/" + assetlist::WARM_LIST_NAME, assetlist::warm_list_json(warm)) && ok;
    if (!ok) {
        std::fprintf(stderr, "assetlist: cannot write the listings into %s\n", dir.c_str());
        return 1;
    }
    std::printf("assetlist: %zu files listed, %zu to warm\n", files.size(), warm.size());
    return 0;
}
