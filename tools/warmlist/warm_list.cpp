/*
 * Walks the asset folder, picks the files worth warming by path, extension and size, and writes
 * them as JSON. list_assets gives a sorted listing, warm_list filters it without touching the
 * disk, and warm_list_json turns the result into text for write_if_changed. The sorting matters to
 * the last step, since equal folders must give equal bytes for the file to be left alone.
 */
#include "tools/warmlist/warm_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace warmlist {

namespace fs = std::filesystem;

// An entry without an extension holds back that name with any extension, such as looter.glb. The
// .hdr entry is compared with its extension, so an overcast_2k.png would not match it.
const char* const HEAVY[4] = {
    "assets/characters/looter/looter",
    "assets/characters/survivor/survivor",
    "assets/sky/overcast_2k.hdr",
    "assets/city/district",
};

namespace {

bool _ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool _starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Lower case and with its dot, so "A.PNG" gives ".png". A dot in a folder name does not count:
// "a.b/c" gives "".
std::string _extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::string _without_extension(const std::string& path) {
    std::string ext = _extension(path);
    return path.substr(0, path.size() - ext.size());
}

bool _is_image(const std::string& ext) {
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".hdr" || ext == ".webp" || ext == ".ktx";
}

// A heavy asset or the main scene, named with or without its file extension.
bool _reserved(const std::string& resource) {
    std::string bare = _without_extension(resource);
    for (const char* h : HEAVY)
        if (resource == h || bare == h) return true;
    return bare == MAIN_SCENE || bare == std::string("assets/") + MAIN_SCENE;
}

// The first matching folder decides: an image in a props sub-folder is refused here even when it
// is an atlas or large.
bool _wanted(const AssetFile& f) {
    const std::string& p = f.path;
    std::string ext = _extension(p);
    std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    // Props in sub-folders (the top level of assets/props is already the props list).
    if (_starts_with(p, "props/") && p.find('/', 6) != std::string::npos) return ext == ".glb" || ext == ".gltf";
    if (_starts_with(p, "fonts/")) return ext == ".ttf" || ext == ".otf" || ext == ".woff2" || ext == ".woff";
    if (!_is_image(ext)) return false;
    if (_starts_with(p, "sky/") || _starts_with(p, "water/") || name.find("water") != std::string::npos) return true;
    return name.find("atlas") != std::string::npos || f.bytes >= BIG_TEXTURE_BYTES;
}

}  // namespace

std::vector<AssetFile> list_assets(const std::string& asset_dir) {
    std::vector<AssetFile> out;
    std::error_code ec;
    if (!fs::is_directory(asset_dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(asset_dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string rel = fs::relative(it->path(), asset_dir, fec).generic_string();
        if (fec || _ends_with(rel, ".part") || _ends_with(rel, ".tmp")) continue;
        // Compared with the whole relative path, so only the list at the top of the folder is
        // skipped.
        if (rel == WARM_LIST_NAME) continue;
        long bytes = long(it->file_size(fec));
        // A file whose size cannot be read stays in the listing with 0 bytes; it can still be
        // taken by name or folder.
        out.push_back({rel, fec ? 0 : bytes});
    }
    std::sort(out.begin(), out.end(), [](const AssetFile& a, const AssetFile& b) { return a.path < b.path; });
    return out;
}

std::vector<std::string> warm_list(const std::vector<AssetFile>& files) {
    std::vector<std::string> out;
    for (const AssetFile& f : files) {
        std::string resource = "assets/" + f.path;
        if (_wanted(f) && !_reserved(resource)) out.push_back(resource);
    }
    return out;
}

std::string warm_list_json(const std::vector<std::string>& entries) {
    return nlohmann::json(entries).dump(1) + "\n";
}

bool write_if_changed(const std::string& path, const std::string& text) {
    {
        // Read as binary so the comparison is byte for byte. The inner scope closes the file
        // before the rename below replaces it.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str() == text) return true;
        }
    }
    std::error_code ec;
    // An error here is not checked on its own; without the folder the temporary file cannot be
    // opened, and the check after the flush catches that.
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        // Pushes buffered bytes out now, so that a full disk shows in the stream state before the
        // rename.
        out.flush();
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

}  // namespace warmlist
