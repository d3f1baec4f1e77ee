// Where the user's files live on Linux. The XDG user-dirs file is parsed here rather than by running
// xdg-user-dir, so no other program runs and nothing in the environment can become a command.
#include "engine/platform/folders.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool is_folder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One value of user-dirs.dirs: a double-quoted string whose escapes are a back-slash before any
// character. Returns false for a line that is not `KEY="value"`.
bool parse_value(const std::string &rest, std::string &value) {
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) i++;
    if (i >= rest.size() || rest[i] != '"') return false;
    value.clear();
    for (i++; i < rest.size(); i++) {
        const char c = rest[i];
        if (c == '"') return true;
        if (c == '\\' && i + 1 < rest.size()) {
            value += rest[++i];
        } else {
            value += c;
        }
    }
    return false;
}

}  // namespace

std::string folders_home() {
    const char *home = std::getenv("HOME");
    if (home && *home) return without_trailing_slash(home);
    if (const struct passwd *pw = getpwuid(getuid())) {
        if (pw->pw_dir && *pw->pw_dir) return without_trailing_slash(pw->pw_dir);
    }
    return "/";
}

std::string folders_pref() {
    char *pref = SDL_GetPrefPath("veltrano", "tarvine");
    if (!pref) return "";
    std::string result = pref;
    SDL_free(pref);
    return result;
}

std::string folders_xdg_user_dir(const char *key, const char *fallback_name) {
    const std::string home = folders_home();
    const std::string fallback = (home == "/" ? "" : home) + "/" + fallback_name;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string config_dir = (config && *config == '/') ? std::string(config) : home + "/.config";
    std::ifstream in(config_dir + "/user-dirs.dirs");
    if (!in) return fallback;

    const std::string wanted = std::string("XDG_") + key + "_DIR";
    std::string found;
    for (std::string line; std::getline(in, line);) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t eq = line.find('=', start);
        if (eq == std::string::npos) continue;
        if (without_trailing_slash(line.substr(start, eq - start)) != wanted) continue;
        std::string value;
        if (!parse_value(line.substr(eq + 1), value)) continue;
        // Only "$HOME/..." and absolute values are meaningful; the last valid line wins.
        if (value == "$HOME") {
            found = home;
        } else if (value.rfind("$HOME/", 0) == 0) {
            found = without_trailing_slash((home == "/" ? "" : home) + value.substr(5));
        } else if (!value.empty() && value[0] == '/') {
            found = without_trailing_slash(value);
        }
    }
    return found.empty() ? fallback : found;
}

bool folders_make(const std::string &path) {
    if (path.empty()) return false;
    if (is_folder(path)) return true;
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (is_folder(part)) continue;
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return is_folder(path);
}

std::string folders_canonical(const std::string &path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return without_trailing_slash(resolved);
    return without_trailing_slash(path);
}

std::string folders_user_dir_ready(const char *key, const char *fallback_name, const char *pref_subfolder) {
    const std::string dir = folders_xdg_user_dir(key, fallback_name);
    if (folders_make(dir)) return dir;
    const std::string pref = folders_pref();
    if (pref.empty()) return "";
    const std::string inside = pref + pref_subfolder;
    return folders_make(inside) ? inside : "";
}

FollowKind folders_follow_kind(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return FOLLOW_MISSING;
    return S_ISDIR(st.st_mode) ? FOLLOW_FOLDER : FOLLOW_OTHER;
}

std::vector<std::string> folders_path_parts(const std::string &path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void folders_split(const std::string &path, std::string *folder, std::string *name) {
    std::vector<std::string> parts = folders_path_parts(path);
    *name = parts.empty() ? std::string() : parts.back();
    if (!parts.empty()) parts.pop_back();
    std::string joined = !path.empty() && path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); i++) joined += (i ? "/" : "") + parts[i];
    *folder = joined.empty() ? "." : joined;
}
