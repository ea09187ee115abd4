// The main of every unit-test program. Each test program (CTest starts one a test) runs in a
// temporary folder of its own: TMPDIR, which std::filesystem::temp_directory_path() and mkdtemp's
// callers read, points at a fresh folder made inside the system's one and removed when the tests
// end. Whatever name a test gives the files it leaves there, two test runs on one machine, or two
// tests of one run, never meet in it and never delete each other's output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class ProcessTempDir {
public:
    ProcessTempDir() {
        std::error_code ec;
        const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
        std::string tmpl = ((ec ? std::filesystem::path("/tmp") : system) / "bf_test_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("test main: no temporary folder of its own");
            return;
        }
        _dir = tmpl;
        setenv("TMPDIR", _dir.c_str(), 1);
    }
    ~ProcessTempDir() {
        // A forked child (a death test) that exits runs this too: only the maker removes the folder.
        if (_dir.empty() || getpid() != _owner) return;
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;

private:
    std::string _dir;
    pid_t _owner = getpid();
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const ProcessTempDir tmp;
    return RUN_ALL_TESTS();
}
