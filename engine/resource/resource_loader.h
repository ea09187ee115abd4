#pragma once
// ResourceLoader: loads files by resource path, caches them while they are held, and loads in the
// background.
//
//   ResourceRef r = ResourceLoader::load("assets/props/crate");      // .glb, then .gltf
//   std::shared_ptr<PackedScene> scene = r.as<PackedScene>();          // null for another kind
//
//   ResourceLoader::load_threaded_request("assets/characters/survivor/survivor");
//   float f = 0;
//   switch (ResourceLoader::load_threaded_get_status(path, &f)) { ... }   // each frame
//   ResourceRef done = ResourceLoader::load_threaded_get(path);          // blocks until ready
//
// Paths. "assets/..." paths live in the asset folder: $BF_ASSET_DIR when set and non-empty, else
// <folder of the executable>/../assets (set_asset_dir overrides both, for tests). Absolute paths
// are used as they are; other relative paths are taken from the asset folder's parent. A path
// whose last part has no extension is tried as <path>.glb, then <path>.gltf. Paths given to
// register_resource (scenes made by code, such as the main scene) answer before any file.
//
// Cache. A loaded resource stays cached while anything holds it (the cache keeps weak
// references) and is then loaded again on the next request. load() of a path that is being
// loaded in the background waits for that load instead of decoding twice.
//
// Threads. Decoding (file reading, image and glTF decoding) runs on worker threads and builds only
// data (meshes, materials, textures, clips, scene records), never nodes. The main thread finishes
// each load: it calls the upload hook (the renderer's GPU upload), then caches the resource.
// Requests without sub-threads run one at a time, in the order made (the loading screen's one
// file in flight); requests with sub-threads (warm loads) run side by side on the other workers.
// A worker reports progress 0 when it starts and 1 when decoding is done.
//
// Missing or broken files give a null ResourceRef and a logged reason, never an exception.
// All functions except the importers themselves are for the main thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

enum class LoadStatus : uint8_t { InvalidResource, InProgress, Failed, Loaded };

// The codes a request or an importer reports.
enum class LoadError : int {
    Ok = 0,
    Failed = 1,
    FileNotFound = 7,
    FileUnrecognized = 15,  // no importer for the extension
    FileCorrupt = 16,
    InvalidParameter = 31,
};

// A loaded resource of any kind: a shared object and its exact type.
class ResourceRef {
public:
    ResourceRef() = default;
    template <class T>
    ResourceRef(std::shared_ptr<T> p) : _ptr(std::move(p)), _type(_ptr ? &typeid(T) : nullptr) {}

    // The object when it is exactly a T, else null.
    template <class T>
    std::shared_ptr<T> as() const {
        return _type && *_type == typeid(T) ? std::static_pointer_cast<T>(_ptr) : nullptr;
    }
    bool is_null() const { return _ptr == nullptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    const std::type_info* type() const { return _type; }
    const std::shared_ptr<void>& get() const { return _ptr; }
    friend bool operator==(const ResourceRef& a, const ResourceRef& b) { return a._ptr == b._ptr; }

    // Rebuilds a handle from a type-erased pointer and its type (the cache keeps these apart).
    static ResourceRef from_parts(std::shared_ptr<void> p, const std::type_info* type) {
        ResourceRef r;
        r._ptr = std::move(p);
        r._type = r._ptr ? type : nullptr;
        return r;
    }

private:
    std::shared_ptr<void> _ptr;
    const std::type_info* _type = nullptr;
};

struct ImportResult {
    ResourceRef resource;
    LoadError error = LoadError::Ok;
    std::string message;  // why it failed
};

// Decodes one file. `file` is the file on disk, `path` the resource path it was asked by (kept in
// the resource for diagnostics and instance source paths). Runs on worker threads: it may build
// data but must not touch nodes or other main-thread state.
using Importer = std::function<ImportResult(const std::filesystem::path& file, const std::string& path)>;

class ResourceLoader {
public:
    // ---- Loading ----
    static ResourceRef load(std::string_view path);
    template <class T>
    static std::shared_ptr<T> load_as(std::string_view path) {
        return load(path).as<T>();
    }
    // A resource or a loadable file is there.
    static bool exists(std::string_view path);
    // The cached resource, without loading; null when not held anywhere.
    static ResourceRef get_cached(std::string_view path);

    // ---- Background requests ----
    // Starts loading `path` in the background. Ok when it was started, is already under way or is
    // already loaded; FileNotFound (nothing is started) when no such resource exists.
    static LoadError load_threaded_request(std::string_view path, bool use_sub_threads = false);
    // InvalidResource for a path never requested (or already fetched); InProgress with the
    // fraction in `progress`; Failed; Loaded (the main-thread finishing is done by this call).
    static LoadStatus load_threaded_get_status(std::string_view path, float* progress = nullptr);
    // Waits for the request, finishes it and hands the resource over (the request is then
    // forgotten). Null when it failed or was never requested.
    static ResourceRef load_threaded_get(std::string_view path);
    // Why a failed request failed ("" when it did not).
    static std::string get_load_failure(std::string_view path);

    // ---- Paths and listing ----
    static std::filesystem::path get_asset_dir();
    static void set_asset_dir(const std::filesystem::path& dir);  // empty: back to the default
    static std::filesystem::path globalize_path(std::string_view path);
    // The resource path with the extension that exists ("assets/props/crate" ->
    // "assets/props/crate.glb"), the path itself for registered resources, "" when nothing is there.
    static std::string resolve(std::string_view path);
    // File names directly inside a folder ("assets/props" -> "crate.glb", ...), in the manifest's
    // order (sorted names when the asset folder has no manifest). The suffixes a packed listing
    // adds (".import", ".remap") are removed.
    static std::vector<std::string> list_dir(std::string_view folder);
    // Reads the manifest again (after the build rewrote it).
    static void reload_manifest();

    // ---- Extension points ----
    // The importer for files ending in each extension (".ttf", ".ogg"; compared without case).
    // A later registration replaces an earlier one. Built in: .png .jpg .jpeg .hdr (Texture),
    // .glb .gltf (PackedScene), .glsl (Shader), .bake (PackedScene, see scene_bake.h); fonts and
    // sounds come from register_media_importers() (engine/resource/media). An importer whose
    // library is not thread-safe is registered with `main_thread`: background requests then run it
    // when the main thread finishes them (the status call or the fetch).
    static void add_importer(const std::vector<std::string>& extensions, Importer importer, bool main_thread = false);
    // A resource answered for `path` before any file (scenes made by code). Held until replaced.
    static void register_resource(std::string path, ResourceRef resource);
    // Called on the main thread for every freshly decoded resource before it is handed out.
    static void set_upload_hook(std::function<void(const ResourceRef&)> hook);
};

// The manifest file inside the asset folder: every asset file, one path a line, relative to the
// asset folder with '/' separators, sorted. Lines that are empty or start with '#' are skipped.
inline constexpr const char* ASSET_MANIFEST_NAME = "manifest.txt";

}  // namespace engine
