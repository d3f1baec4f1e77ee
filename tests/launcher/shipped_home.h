// The shipped game data with a home of the test's own: HOME and the XDG folders point into a
// temporary folder (restored afterwards), so the settings file the launcher writes lands there.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "vektest.h"

namespace launchertest {

class ShippedHome {
public:
    ShippedHome() {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char *old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home_.path() + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_.path() + "/.config").c_str(), 1);
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
    }
    ~ShippedHome() {
        vfs_deinit();
        vfs_set_base_dir(nullptr);
        for (const auto &[name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    ShippedHome(const ShippedHome &) = delete;
    ShippedHome &operator=(const ShippedHome &) = delete;

    std::string home() const { return home_.path(); }
    std::string options_path() const { return home_.path() + "/.local/share/veltrano/tarvine/options.ini"; }
    std::string options() const { return vektest::read_file(options_path()); }
    void write_options(const std::string &text) const { vektest::write_file(options_path(), text); }

private:
    vektest::TempDir home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace launchertest
