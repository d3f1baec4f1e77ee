// The user's folders on Linux: home, the preference folder, and the XDG documents and pictures
// folders. Paths are absolute POSIX paths without a trailing "/" (except "/" itself).
#pragma once

#include <string>
#include <vector>

// $HOME, or the password database's entry when HOME is unset or empty; "/" when neither gives one.
std::string folders_home();

// The preference folder of organisation "veltrano" and application "tarvine", created by SDL and
// ending in "/"; empty when SDL finds none.
std::string folders_pref();

// The XDG user folder `key` ("DOCUMENTS", "PICTURES") from "$XDG_CONFIG_HOME/user-dirs.dirs"
// (default "~/.config"), with "$HOME" expanded; without a usable line, the home folder and
// `fallback_name`. Read without running any program; nothing is created.
std::string folders_xdg_user_dir(const char *key, const char *fallback_name);

// Creates `path` and its missing parents; true when it is a folder afterwards.
bool folders_make(const std::string &path);

// `path` with symbolic links, "." and ".." resolved and without a trailing "/", for telling whether
// two paths name the same folder; the path unchanged when it cannot be resolved.
std::string folders_canonical(const std::string &path);

// The user folder `key` made ready for writing: the XDG folder, created when missing, else the
// folder `pref_subfolder` inside the preference folder; empty when neither can be made.
std::string folders_user_dir_ready(const char *key, const char *fallback_name, const char *pref_subfolder);

// What a path names once its links are followed; the editor's listing asks it of each link, which
// the virtual file system reports as a link and nothing more.
enum FollowKind : int { FOLLOW_MISSING = 0, FOLLOW_FOLDER, FOLLOW_OTHER };
[[nodiscard]] FollowKind folders_follow_kind(const std::string &path);

// The names between the "/" of `path`, in order; a leading, trailing or doubled "/" adds no name.
// The one splitter of every path into its folders and name, tree paths and native paths alike.
std::vector<std::string> folders_path_parts(const std::string &path);
// The folder that holds `path` ("/" for a name at the root, "." for a bare name) and its name.
void folders_split(const std::string &path, std::string *folder, std::string *name);
