/*
 * Turns asset paths into shared resources. A path is resolved to a registered name or an existing
 * file, then looked up among registered resources, the weak cache and the requests under way, and
 * is decoded only when all of these miss. load() decodes on the calling thread, while
 * load_threaded_request() queues the work for a few worker threads and load_threaded_get()
 * collects it. The queue's mutex covers what the workers touch; the cache, request table and
 * manifest have no lock, so the calls that use them belong on the main thread.
 */
#include "engine/resource/resource_loader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/render/shader.h"
#include "engine/resource/gltf_importer.h"
#include "engine/resource/image_importer.h"
#include "engine/resource/scene_bake.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Tried in this order for a path whose last part has no extension.
const char* const IMPLIED_EXTENSIONS[] = {".glb", ".gltf", ".bake"};
// Suffixes a packed listing adds to imported or remapped files.
const char* const PACKED_SUFFIXES[] = {".import", ".remap"};

// A dot before the last slash belongs to a folder, so "a.b/c" has no extension. The dot is kept
// and letters are lowered: "X.GLB" gives ".glb", the form the importer table uses.
std::string lower_extension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(path.substr(dot));
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

ImportResult import_shader(const fs::path& file, const std::string& path) {
    std::optional<std::string> code = read_file(file);
    if (!code) return {{}, LoadError::FileCorrupt, "cannot read " + file.string()};
    auto shader = std::make_shared<Shader>(std::move(*code), file.stem().string());
    shader->path = path;
    return {shader, LoadError::Ok, {}};
}

// However an importer ends, the caller gets an ImportResult. Ok without a resource is turned into
// Failed, so later code can take Ok from here to mean there is something to use.
ImportResult run_importer(const Importer& importer, const fs::path& file, const std::string& path) {
    if (!importer) return {{}, LoadError::FileUnrecognized, "no importer for " + path};
    try {
        ImportResult r = importer(file, path);
        if (r.error == LoadError::Ok && !r.resource) r.error = LoadError::Failed;
        return r;
    } catch (const std::exception& e) {  // a library's exception stops at this boundary
        return {{}, LoadError::FileCorrupt, std::string("import failed: ") + e.what()};
    } catch (...) {
        return {{}, LoadError::FileCorrupt, "import failed"};
    }
}

enum class RequestState : uint8_t { Queued, Running, Decoded, Failed };

// The cache's key of a resolved path: the file it names, so two spellings of one file share it.
std::string file_key(const std::string& resolved) {
    // The normalising is textual: "assets/a/../b.glb" and "assets/b.glb" share a key, but two
    // symlinks to one file do not.
    return ResourceLoader::globalize_path(resolved).lexically_normal().string();
}

// One load from asking to collecting. A worker leaves it alone once the state is Decoded or
// Failed, so the main thread may read the result without the lock after seeing either under it.
struct Request {
    std::string resolved;
    std::string key;  // file_key(resolved)
    fs::path file;
    Importer importer;
    bool serial = true;
    bool main_thread = false;  // the importer runs when the main thread finishes the request
    // Atomic because status calls read it without the lock while a worker writes.
    std::atomic<float> progress{0.0f};
    RequestState state = RequestState::Queued;  // guarded by the loader's mutex
    ImportResult result;
    // Keeps the upload hook from running twice when a request is polled to completion and then
    // collected.
    bool finished = false;  // main-thread finishing done
};

// What the workers share with the loader, held by each of them: a worker that outlives the loader
// (an importer that never returns, see ~Loader) still has it.
struct WorkQueue {
    std::mutex m;
    std::condition_variable work;
    std::condition_variable done;
    bool stop = false;
    int running = 0;  // worker loops not yet returned
    std::deque<std::shared_ptr<Request>> serial;
    std::deque<std::shared_ptr<Request>> parallel;
    bool serial_running = false;
};

// How long quitting waits for the workers before leaving a stuck one behind.
constexpr std::chrono::seconds QUIT_GRACE{2};

void run_worker(std::shared_ptr<WorkQueue> q) {
    std::unique_lock lk(q->m);
    for (;;) {
        // Serial work wakes a worker only while no other serial request is running, which leaves
        // the remaining workers free for parallel ones.
        q->work.wait(lk, [&] { return q->stop || !q->parallel.empty() || (!q->serial.empty() && !q->serial_running); });
        // Requests still queued at this point are dropped undecoded.
        if (q->stop) break;
        std::shared_ptr<Request> r;
        // Serial work goes first when its slot is free. Otherwise the wait above has made sure the
        // parallel queue is not empty.
        const bool serial = !q->serial.empty() && !q->serial_running;
        if (serial) {
            r = q->serial.front();
            q->serial.pop_front();
            q->serial_running = true;
        } else {
            r = q->parallel.front();
            q->parallel.pop_front();
        }
        r->state = RequestState::Running;
        // The importer runs unlocked, so other workers can take requests and the main thread can
        // poll meanwhile.
        lk.unlock();
        r->progress = 0.0f;
        ImportResult res;
        // A main-thread request passes through with an empty result, which counts as Ok, and
        // becomes Decoded. Its importer runs later, in finish().
        if (!r->main_thread) res = run_importer(r->importer, r->file, r->resolved);
        lk.lock();
        const bool ok = res.error == LoadError::Ok;
        r->result = std::move(res);
        r->state = ok ? RequestState::Decoded : RequestState::Failed;
        if (ok) r->progress = 1.0f;
        if (serial) q->serial_running = false;
        q->done.notify_all();
        // Ending a serial request frees the slot, so a worker asleep beside a waiting serial queue
        // has to look again.
        q->work.notify_all();
    }
    --q->running;
    q->done.notify_all();
}

// The weak pointer means the cache keeps nothing alive. The type is stored beside it because a
// void pointer cannot give it back.
struct CacheEntry {
    std::weak_ptr<void> ptr;
    const std::type_info* type = nullptr;
};

class Loader {
public:
    Loader() {
        for (const char* e : {".png", ".jpg", ".jpeg", ".hdr"}) _importers[e] = import_image;
        for (const char* e : {".glb", ".gltf"}) _importers[e] = import_gltf;
        _importers[".bake"] = import_bake;
        _importers[".glsl"] = import_shader;
    }
    // Quitting never waits on a load that does not end: workers idle (or done) within the grace
    // are joined; a worker still inside an importer then is left to the process's end. It holds
    // the queue itself, so when its importer does return it finds the stop and touches nothing else.
    ~Loader() {
        std::unique_lock lk(_q->m);
        _q->stop = true;
        _q->work.notify_all();
        // One count covers all the workers, so a single stuck one means every thread is detached,
        // including those that have already returned.
        const bool all_out = _q->done.wait_for(lk, QUIT_GRACE, [this] { return _q->running == 0; });
        lk.unlock();
        if (!all_out) log_warning("ResourceLoader: a background load did not end; quitting without it");
        for (std::thread& t : _workers) {
            if (all_out) {
                t.join();
            } else {
                t.detach();
            }
        }
    }

    std::shared_ptr<WorkQueue> _q = std::make_shared<WorkQueue>();
    std::vector<std::thread> _workers;
    // Two spellings of one file can be two entries holding the same Request.
    std::unordered_map<std::string, std::shared_ptr<Request>> _requests;  // by the path asked
    std::unordered_map<std::string, CacheEntry> _cache;                   // by file_key
    std::map<std::string, Importer> _importers;
    std::set<std::string> _main_thread_exts;
    // Strong references: a registered resource stays until it is replaced or erased.
    std::unordered_map<std::string, ResourceRef> _registered;
    std::function<void(const ResourceRef&)> _upload_hook;
    fs::path _asset_override;
    fs::path _manifest_dir;  // asset folder the manifest was read from
    bool _manifest_read = false;
    bool _has_manifest = false;
    std::vector<std::string> _manifest;

    Importer importer_for(const std::string& resolved) const {
        auto it = _importers.find(lower_extension(resolved));
        return it == _importers.end() ? Importer() : it->second;
    }

    void start_workers() {
        if (!_workers.empty()) return;
        // At least two, so a long serial load cannot hold up parallel ones; one processor gives 2
        // workers, sixteen give 4.
        const int n = std::clamp(OS::processor_count(), 2, 4);
        std::lock_guard lk(_q->m);
        for (int i = 0; i < n; ++i) {
            // Counted before the thread starts and under the lock, so the destructor cannot read
            // zero while a worker has yet to begin.
            ++_q->running;
            _workers.emplace_back(run_worker, _q);
        }
    }

    // The request must have been queued or have ended already; otherwise nothing would signal it
    // and this would not return.
    void wait(Request& r) {
        std::unique_lock lk(_q->m);
        _q->done.wait(lk, [&] { return r.state == RequestState::Decoded || r.state == RequestState::Failed; });
    }

    RequestState state_of(const Request& r) {
        std::lock_guard lk(_q->m);
        return r.state;
    }

    // Main thread: the upload hook and the cache, once per decoded resource.
    void finish(const std::string& resolved, ImportResult& result, bool& finished) {
        // A failure is not cached, so a later load() of the same path tries the file again.
        if (finished || result.error != LoadError::Ok) return;
        finished = true;
        if (_upload_hook) _upload_hook(result.resource);
        _cache[file_key(resolved)] = {result.resource.get(), result.resource.type()};
    }
    // A decoded request; main-thread importers run here. False when the request failed.
    bool finish(Request& r) {
        // True for a main-thread request that no worker has filled. After one run there is either
        // a resource or an error, so the importer is not run a second time.
        if (r.main_thread && !r.finished && r.result.error == LoadError::Ok && !r.result.resource) {
            r.result = run_importer(r.importer, r.file, r.resolved);
            if (r.result.error != LoadError::Ok) {
                // The worker had marked this request Decoded; correcting that lets later status
                // calls report the failure.
                std::lock_guard lk(_q->m);
                r.state = RequestState::Failed;
                r.progress = 0.0f;
            }
        }
        finish(r.resolved, r.result, r.finished);
        return r.result.error == LoadError::Ok;
    }

    ResourceRef cached(const std::string& resolved) {
        auto it = _cache.find(file_key(resolved));
        if (it == _cache.end()) return {};
        std::shared_ptr<void> p = it->second.ptr.lock();
        // Expired entries are removed when looked up, not when the resource dies.
        if (!p) {
            _cache.erase(it);
            return {};
        }
        return ResourceRef::from_parts(std::move(p), it->second.type);
    }

    // The table is keyed by the path as asked, so finding a file under any spelling means
    // comparing keys one by one. Requests that are decoded but not yet collected match too.
    std::shared_ptr<Request> in_flight(const std::string& resolved) {
        const std::string want = file_key(resolved);
        for (auto& [asked, r] : _requests) {
            if (r->key == want) return r;
        }
        return nullptr;
    }

    void read_manifest(const fs::path& asset_dir) {
        // A folder without a manifest also counts as read, so the file is not looked for again
        // until the folder changes or a reload is asked for.
        if (_manifest_read && _manifest_dir == asset_dir) return;
        _manifest_read = true;
        _manifest_dir = asset_dir;
        _manifest.clear();
        std::optional<std::string> text = read_file(asset_dir / ASSET_MANIFEST_NAME);
        _has_manifest = text.has_value();
        if (!text) return;
        size_t pos = 0;
        // The last line needs no newline: in "a\nb" the second pass ends at 3, the next position
        // is 4 and the loop stops.
        while (pos <= text->size()) {
            size_t end = text->find('\n', pos);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(pos, end - pos);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.empty() && line[0] != '#') _manifest.push_back(std::move(line));
            pos = end + 1;
        }
    }
};

Loader& loader() {
    static Loader instance;
    return instance;
}

// The environment variable wins, then the place of the running program: /game/bin/app gives
// /game/assets. The /proc link is tried first, with the name from OS::executable() as the
// fallback.
fs::path default_asset_dir() {
    const std::string env = OS::get_env("BF_ASSET_DIR");
    if (!env.empty()) return fs::path(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(OS::executable(), ec);
    return (exe.parent_path() / ".." / "assets").lexically_normal();
}

std::string strip_packed_suffix(std::string name) {
    for (const char* s : PACKED_SUFFIXES) {
        const std::string_view suffix(s);
        // The strict size test keeps a file named just ".import" whole. "a.png.import" becomes
        // "a.png".
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
        }
    }
    return name;
}

}  // namespace

// ---- Paths ----

fs::path ResourceLoader::get_asset_dir() {
    Loader& l = loader();
    return l._asset_override.empty() ? default_asset_dir() : l._asset_override;
}

void ResourceLoader::set_asset_dir(const fs::path& dir) {
    loader()._asset_override = dir;
    // The manifest belongs to the old folder. Cached resources need no such reset, since their
    // keys are full paths.
    loader()._manifest_read = false;
}

fs::path ResourceLoader::globalize_path(std::string_view path) {
    const fs::path p{std::string(path)};
    if (p.is_absolute()) return p;
    if (path == "assets") return get_asset_dir();
    if (path.starts_with("assets/")) return get_asset_dir() / std::string(path.substr(7));
    // Other relative paths start beside the asset folder: with /game/assets, "mods/x" becomes
    // /game/mods/x.
    return get_asset_dir().parent_path() / p;
}

std::string ResourceLoader::resolve(std::string_view path) {
    if (path.empty()) return {};
    Loader& l = loader();
    std::string p(path);
    // Registered names come first because they need no file on disk.
    if (l._registered.count(p)) return p;
    if (is_file(globalize_path(p))) return p;
    // A path that has an extension must match exactly. Only a bare one such as
    // "assets/props/barrel" goes on to the implied extensions, where the first existing file wins.
    if (!lower_extension(p).empty()) return {};
    for (const char* ext : IMPLIED_EXTENSIONS) {
        if (is_file(globalize_path(p + ext))) return p + ext;
    }
    return {};
}

bool ResourceLoader::exists(std::string_view path) { return !resolve(path).empty(); }

std::vector<std::string> ResourceLoader::list_dir(std::string_view folder) {
    Loader& l = loader();
    const fs::path asset_dir = get_asset_dir();
    l.read_manifest(asset_dir);
    std::string rel(folder);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    std::vector<std::string> out;
    if (l._has_manifest && (rel == "assets" || rel.starts_with("assets/"))) {
        const std::string prefix = rel == "assets" ? std::string() : rel.substr(7) + "/";
        for (const std::string& line : l._manifest) {
            if (!line.starts_with(prefix)) continue;
            const std::string rest = line.substr(prefix.size());
            // Direct children only: for "assets/props", the line "props/a.glb" is listed and
            // "props/old/a.glb" is not. These names keep the manifest's order, while the disk
            // listing below is sorted.
            if (rest.empty() || rest.find('/') != std::string::npos) continue;
            out.push_back(strip_packed_suffix(rest));
        }
        return out;
    }
    std::error_code ec;
    // The error code form makes a missing folder an empty list instead of an exception.
    for (fs::directory_iterator it(globalize_path(rel), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) out.push_back(strip_packed_suffix(it->path().filename().string()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ResourceLoader::reload_manifest() { loader()._manifest_read = false; }

// ---- Loading ----

ResourceRef ResourceLoader::get_cached(std::string_view path) {
    const std::string resolved = resolve(path);
    if (resolved.empty()) return {};
    Loader& l = loader();
    if (auto it = l._registered.find(resolved); it != l._registered.end()) return it->second;
    return l.cached(resolved);
}

ResourceRef ResourceLoader::load(std::string_view path) {
    Loader& l = loader();
    const std::string resolved = resolve(path);
    if (resolved.empty()) {
        log_warning("ResourceLoader: no resource at '" + std::string(path) + "'");
        return {};
    }
    if (auto it = l._registered.find(resolved); it != l._registered.end()) return it->second;
    if (ResourceRef hit = l.cached(resolved)) return hit;
    // Joins a load already under way instead of decoding the file twice. The request stays in the
    // table for whoever made it to collect.
    if (std::shared_ptr<Request> r = l.in_flight(resolved)) {
        l.wait(*r);
        l.finish(*r);
        return r->result.resource;
    }
    // This already runs on the caller's thread, so importers marked for the main thread need no
    // separate handling.
    ImportResult result = run_importer(l.importer_for(resolved), globalize_path(resolved), resolved);
    if (result.error != LoadError::Ok) {
        log_warning("ResourceLoader: cannot load '" + resolved + "': " + result.message);
        return {};
    }
    bool finished = false;
    l.finish(resolved, result, finished);
    return result.resource;
}

LoadError ResourceLoader::load_threaded_request(std::string_view path, bool use_sub_threads) {
    Loader& l = loader();
    const std::string key(path);
    // Asking again under the same spelling changes nothing, even after a failure. The old request
    // has to be collected before the file is tried again.
    if (l._requests.count(key)) return LoadError::Ok;
    const std::string resolved = resolve(path);
    if (resolved.empty()) return LoadError::FileNotFound;

    auto r = std::make_shared<Request>();
    r->resolved = resolved;
    r->key = file_key(resolved);
    r->serial = !use_sub_threads;
    // A resource already in memory still gets a request, born finished, so status and get work the
    // same way for it. The upload hook is not run again.
    ResourceRef ready = l._registered.count(resolved) ? l._registered[resolved] : l.cached(resolved);
    if (ready) {
        r->result.resource = ready;
        r->state = RequestState::Decoded;
        r->progress = 1.0f;
        r->finished = true;
        l._requests.emplace(key, std::move(r));
        return LoadError::Ok;
    }
    r->file = globalize_path(resolved);
    r->importer = l.importer_for(resolved);
    // Checked before anything is stored, so an unrecognised file leaves no request behind.
    if (!r->importer) return LoadError::FileUnrecognized;
    r->main_thread = l._main_thread_exts.count(lower_extension(resolved)) != 0;
    // Both spellings share one Request, which keeps the serial or parallel choice of the first.
    if (std::shared_ptr<Request> same = l.in_flight(resolved)) {  // another spelling of a path under way
        l._requests.emplace(key, std::move(same));
        return LoadError::Ok;
    }
    l.start_workers();
    {
        // The request must be complete before it is pushed, since a worker may take it as soon as
        // the lock is released.
        std::lock_guard lk(l._q->m);
        (r->serial ? l._q->serial : l._q->parallel).push_back(r);
    }
    l._requests.emplace(key, std::move(r));
    l._q->work.notify_all();
    return LoadError::Ok;
}

LoadStatus ResourceLoader::load_threaded_get_status(std::string_view path, float* progress) {
    Loader& l = loader();
    auto it = l._requests.find(std::string(path));
    if (it == l._requests.end()) {
        if (progress) *progress = 0.0f;
        return LoadStatus::InvalidResource;
    }
    Request& r = *it->second;
    if (progress) *progress = r.progress;
    switch (l.state_of(r)) {
        case RequestState::Queued:
        case RequestState::Running: return LoadStatus::InProgress;
        case RequestState::Failed: return LoadStatus::Failed;
        case RequestState::Decoded: break;
    }
    // Polling is also where a decoded request is finished: the upload hook, and a main-thread
    // importer if there is one, run inside this call, so it can take as long as they do.
    if (!l.finish(r)) {
        if (progress) *progress = 0.0f;
        return LoadStatus::Failed;
    }
    if (progress) *progress = 1.0f;
    return LoadStatus::Loaded;
}

ResourceRef ResourceLoader::load_threaded_get(std::string_view path) {
    Loader& l = loader();
    auto it = l._requests.find(std::string(path));
    if (it == l._requests.end()) return {};
    // This copy keeps the request alive after its table entry is erased below.
    std::shared_ptr<Request> r = it->second;
    l.wait(*r);
    l.finish(*r);
    if (r->result.error != LoadError::Ok) {
        log_warning("ResourceLoader: cannot load '" + r->resolved + "': " + r->result.message);
    }
    // A request is collected once; a second get for the same path returns nothing unless it is
    // requested again.
    l._requests.erase(it);
    return r->result.resource;
}

std::string ResourceLoader::get_load_failure(std::string_view path) {
    Loader& l = loader();
    auto it = l._requests.find(std::string(path));
    // The message survives only until load_threaded_get() removes the request, so ask for it
    // first. Seeing Failed under the lock means the worker has finished writing it.
    if (it == l._requests.end() || l.state_of(*it->second) != RequestState::Failed) return {};
    return it->second->result.message;
}

// ---- Extension points ----

void ResourceLoader::add_importer(const std::vector<std::string>& extensions, Importer importer, bool main_thread) {
    Loader& l = loader();
    for (std::string ext : extensions) {
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        // "GLB" and ".glb" both end up as ".glb", matching what lower_extension() returns.
        if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
        // Replaces any earlier importer for the extension. Requests already made keep their own
        // copy of the old one.
        l._importers[ext] = importer;
        if (main_thread) {
            l._main_thread_exts.insert(ext);
        } else {
            // Needed when an extension moves back to the workers, or its old main-thread mark
            // would remain.
            l._main_thread_exts.erase(ext);
        }
    }
}

void ResourceLoader::register_resource(std::string path, ResourceRef resource) {
    Loader& l = loader();
    if (resource) {
        // Stored under the exact text given, not a file key, so another spelling of the path does
        // not find it.
        l._registered[std::move(path)] = std::move(resource);
    } else {
        l._registered.erase(path);
    }
}

void ResourceLoader::set_upload_hook(std::function<void(const ResourceRef&)> hook) {
    // Resources finished earlier are not passed to the new hook, and cache hits do not reach it
    // either.
    loader()._upload_hook = std::move(hook);
}

}  // namespace engine
