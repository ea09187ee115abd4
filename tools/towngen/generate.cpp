/*
 * Builds a town from a seed, turns it into four in-memory files, and either returns those or
 * writes them under the asset folder and checks them. Both entry points use the same helper, so
 * the files on disk are made the same way as the returned ones.
 */
#include "tools/towngen/generate.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/common/png_writer.h"
#include "tools/towngen/district.h"
#include "tools/towngen/town_files.h"
#include "tools/towngen/waterline.h"

namespace towngen {

namespace {

TownFiles _files(const Town& town) {
    TownFiles f;
    f.near_roofs = near_roofs_json(town);
    f.facades = facades_json(town);
    f.district = district_glb(town);
    f.waterline = waterline_png(town);
    return f;
}

}  // namespace

TownFiles generate_town_files(uint64_t seed) { return _files(build_town(seed)); }

GenerateResult generate_files(const std::string& asset_dir, uint64_t seed) {
    GenerateResult r;
    const Town town = build_town(seed);
    const TownFiles f = _files(town);
    const std::filesystem::path dir = std::filesystem::path(asset_dir) / "city";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is no error. A real failure returns with failures and summary
    // still empty, so read error first.
    if (ec) {
        r.error = dir.string() + ": " + ec.message();
        return r;
    }
    // Stops at the first failed write: earlier files stay on disk, later ones are not attempted,
    // and no check runs.
    if (!tools::write_file_text((dir / "near_roofs.json").string(), f.near_roofs, &r.error) ||
        !tools::write_file_text((dir / "facades.json").string(), f.facades, &r.error) ||
        !tools::write_file_bytes((dir / "district.glb").string(), f.district, &r.error) ||
        !tools::write_file_bytes((dir / "waterline.png").string(), f.waterline, &r.error))
        return r;
    // Checks the buffers in memory, not files read back.
    r.failures = validate(f);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%zu footprints, %zu near roofs, %zu enterable buildings, %zu windows, %zu tanks, %zu ladders; "
                  "district %.1f MB",
                  town.all.size(), town.near.size(), town.dives.size(), town.facades.windows.size(),
                  town.facades.tanks.size(), town.ladders.size(), double(f.district.size()) / 1e6);
    r.summary = buf;
    return r;
}

}  // namespace towngen
