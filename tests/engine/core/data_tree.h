// A small game-data folder and a home of its own for tests that start the virtual file system in the
// test process: the seven data folders with the six checked theme folders, a one-level scene list,
// and HOME and the XDG folders pointing into a temporary folder (restored afterwards).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "vektest.h"

namespace vektest {

class DataTree {
public:
    DataTree() {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char *old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        namespace fs = std::filesystem;
        for (const char *folder : {"cutscenes", "graphics", "languages", "levels", "music", "sounds", "system"}) {
            fs::create_directories(base() + "/" + folder);
        }
        for (const char *theme : {"sewer", "harbor", "desert", "cave", "factory", "carnival"}) {
            fs::create_directories(base() + "/graphics/level_" + theme);
        }
        write("system/scenes", "level one \"One\"\nend\n");
        write("levels/one.vek", "level one");
        fs::create_directories(home());
        setenv("HOME", home().c_str(), 1);
        setenv("XDG_DATA_HOME", (home() + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home() + "/.config").c_str(), 1);
    }
    ~DataTree() {
        vfs_deinit();
        vfs_set_base_dir(nullptr);
        vfs_set_scene_source(nullptr, nullptr);
        for (const auto &[name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    DataTree(const DataTree &) = delete;
    DataTree &operator=(const DataTree &) = delete;

    std::string base() const { return root_.path() + "/game"; }
    std::string home() const { return root_.path() + "/home"; }
    std::string root() const { return root_.path(); }
    // The preference folder as SDL makes it, with its trailing "/".
    std::string pref() const { return home() + "/.local/share/veltrano/tarvine/"; }

    // Writes a file below the data folder, making its folders.
    void write(const std::string &relative, const std::string &content) const {
        const std::string path = base() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file(path, content);
    }

    // Settings defaults, then the file system over this tree.
    void start() const {
        settings_defaults();
        vfs_set_base_dir(base().c_str());
        vfs_init("vek");
    }

private:
    TempDir root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vektest
