// texgen: writes the game's textures, picture atlases and the sky panorama. Usage:
//   texgen --out <asset dir> [--fonts <asset dir>/fonts] [--threads N] [--only path,path] [--list] [--quiet]
#include <algorithm>

#include "tools/texgen/texture_set.h"

int main(int argc, char** argv) {
    const texgen::CommandLine cmd = texgen::parse_command_line(argc, argv, "texgen", {"fonts"});
    texgen::TextureSetOptions set;
    if (auto f = cmd.values.find("fonts"); f != cmd.values.end()) set.font_dir = f->second;
    std::vector<texgen::FileJob> jobs = texgen::texture_jobs(set);
    if (!cmd.only.empty())
        std::erase_if(jobs, [&](const texgen::FileJob& j) { return std::find(cmd.only.begin(), cmd.only.end(), j.path) == cmd.only.end(); });
    return texgen::run_command(cmd, std::move(jobs),
                               "texgen --out <asset dir> [--fonts dir] [--threads N] [--only path,path] [--list] [--quiet]");
}
