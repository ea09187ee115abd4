#pragma once
// The warm list of the built asset folder, assets/warm_list.json: a JSON array of resource paths
// ("assets/...") that the loading screen also loads in its first stage — props in sub-folders of
// assets/props, fonts, texture atlases and big textures, sky and water textures; never a heavy
// asset or the main scene.

#include <string>
#include <vector>

namespace warmlist {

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
// warm list itself are left out. Empty when the folder does not exist.
std::vector<AssetFile> list_assets(const std::string& asset_dir);

// The warm-list entries for a listing, in listing order, as "assets/<path>".
std::vector<std::string> warm_list(const std::vector<AssetFile>& files);

std::string warm_list_json(const std::vector<std::string>& entries);

// Writes `text` to `path` only when it differs from what is there (through a temporary file and
// a rename), so an unchanged list keeps its time stamp. False when the write fails.
bool write_if_changed(const std::string& path, const std::string& text);

}  // namespace warmlist
