#pragma once
// The two listings of the built asset folder that the game reads at start:
// - asset_manifest.json: {"files": [...]}, every file below assets/ (paths relative to it, sorted
//   by bytes), the listing the resource loader uses instead of reading folders (the props list of
//   the loading screen comes from it);
// - warm_list.json: a JSON array of resource paths ("assets/...") that the loading screen also
//   loads in its first stage: props in sub-folders of assets/props, fonts, texture atlases and big
//   textures, sky and water textures; never a heavy asset or the main scene.

#include <string>
#include <vector>

namespace assetlist {

constexpr const char* MANIFEST_NAME = "asset_manifest.json";
constexpr const char* WARM_LIST_NAME = "warm_list.json";
constexpr long BIG_TEXTURE_BYTES = 1 << 20;   // a texture at least this large is warmed

// The heavy assets the loading screen loads last itself, and the main scene.
extern const char* const HEAVY[4];
constexpr const char* MAIN_SCENE = "scenes/main";

struct AssetFile {
    std::string path;   // relative to the asset folder, '/' separated
    long bytes = 0;
};

// Every regular file below `asset_dir`, sorted by path; unfinished writes (*.part, *.tmp) and the
// two listings themselves are left out. Empty when the folder does not exist.
std::vector<AssetFile> list_assets(const std::string& asset_dir);

// The warm-list entries for a listing, in listing order, as "assets/<path>".
std::vector<std::string> warm_list(const std::vector<AssetFile>& files);

std::string manifest_json(const std::vector<AssetFile>& files);
std::string warm_list_json(const std::vector<std::string>& entries);

// Writes `text` to `path` only when it differs from what is there (through a temporary file and
// a rename), so an unchanged listing keeps its time stamp. False when the write fails.
bool write_if_changed(const std::string& path, const std::string& text);

}  // namespace assetlist
