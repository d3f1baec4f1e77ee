// A small game-data folder and a home of its own for tests that start the virtual file system in the
// test process: the seven data folders with the six checked theme folders, a one-level scene list,
// and HOME and the XDG folders pointing into a temporary folder (restored afterwards). Also zip
// archives made with the zip program, one entry of such an archive damaged, and a mounted mod whose
// entries state more than they hold.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "tools/zip_forge.h"
#include "vektest.h"

extern char **environ;

namespace vektest {

// Zips the contents of `folder` (paths at the zip's root) into `zip_path` with the zip program.
inline void make_zip(const std::string &folder, const std::string &zip_path) {
    const std::string script = "cd '" + folder + "' && zip -q -r '" + zip_path + "' .";
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(script.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Spoils the compressed data of the entry `name` of the zip archive at `zip_path`: its first byte
// becomes 0xFF, a deflate block of the reserved type, so the archive still mounts and the entry
// still opens but its first read fails, as with a cut-off download. False when the archive holds no
// deflated entry of that name.
inline bool damage_zip_entry(const std::string &zip_path, const std::string &name) {
    std::string bytes = read_file(zip_path);
    auto u16 = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    for (size_t at = 0; at + 30 <= bytes.size() && u32(at) == 0x04034b50;) {
        const size_t name_length = u16(at + 26);
        const size_t data = at + 30 + name_length + u16(at + 28);
        const size_t compressed = u32(at + 18);
        if (data + compressed > bytes.size()) return false;
        if (bytes.compare(at + 30, name_length, name) == 0) {
            if (u16(at + 8) != 8 || compressed == 0) return false;
            bytes[data] = char(0xFF);
            write_file(zip_path, bytes);
            return true;
        }
        at = data + compressed;
    }
    return false;
}

// Writes a zip mod to `zip_path` and mounts it over the tree: each of `names` holds `content`, but
// states `stated` bytes once inflated, in its local header and the directory alike. Its stream ends
// after `content`, so a read past that fails: what an archive states is not what it holds.
inline void mount_overstating_mod(const std::string &zip_path, const std::vector<std::string> &names,
                                  const std::string &content, uint64_t stated) {
    zipforge::Archive archive;
    for (const std::string &name : names) {
        zipforge::Entry entry = zipforge::deflated(name, content);
        entry.claim_uncompressed = stated;
        entry.claim_in_local = true;
        archive.entries.push_back(entry);
    }
    write_file(zip_path, zipforge::build(archive));
    vfs_add_mod(zip_path.c_str());
    vfs_mount_mods();
}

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
