#pragma once
// Test helper: points the user data folder at a fresh temp folder for the lifetime of the object.
// The engine's folder variable wins over the scripted-run override, so it is the one set here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/user_files.h"

namespace game {

class TestUserDir {
public:
    TestUserDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bf_frame_XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir = tmpl;
        if (const char* old = getenv("BF_USER_DATA_DIR")) _old = old;
        setenv("BF_USER_DATA_DIR", dir.c_str(), 1);
    }
    ~TestUserDir() {
        engine::UserFiles::wait_for_writes();  // none lands in the folder after it is gone
        engine::UserFiles::fault_after_temp_write = nullptr;
        if (_old.empty()) {
            unsetenv("BF_USER_DATA_DIR");
        } else {
            setenv("BF_USER_DATA_DIR", _old.c_str(), 1);
        }
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    TestUserDir(const TestUserDir&) = delete;
    TestUserDir& operator=(const TestUserDir&) = delete;

    std::filesystem::path dir;

private:
    std::string _old;
};

}  // namespace game
