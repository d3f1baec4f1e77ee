// modseeds: writes the mod fuzzer's zip64 seeds and its hostile archives into a folder, from files of
// the built game data (tools/zip_forge.h makes the archives byte by byte).
// Usage: modseeds <built data folder> <output folder>   (the output: fuzz/corpus/mod)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/zip_forge.h"

namespace {

std::string data_folder;

std::string read_data(const std::string &relative) {
    std::ifstream in(data_folder + "/" + relative, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "modseeds: cannot read %s/%s\n", data_folder.c_str(), relative.c_str());
        std::exit(1);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

zipforge::Archive campaign64() {
    zipforge::Archive a;
    a.zip64_end = true;
    a.entries = {
        zipforge::deflated("system/scenes", "cutscene drain\nlevel sewer_drain \"Drain\"\nend\n"),
        zipforge::stored("levels/sewer_drain.vek", read_data("levels/sewer_drain.vek")),
        zipforge::deflated("cutscenes/drain", read_data("cutscenes/drain")),
        zipforge::stored("system/tweaks.ini", "[player]\njump = 1500\n[system]\nsavename = fuzz64\n"),
        zipforge::folder("graphics/level_sewer"),
    };
    for (zipforge::Entry &e : a.entries) e.zip64 = true;
    return a;
}

zipforge::Archive language64() {
    zipforge::Archive a;
    a.zip64_end = true;
    a.comment = "zip64 with a comment";
    a.entries = {zipforge::stored("system/languages", "en english \"English\"\n"),
                 zipforge::deflated("languages/english.ini", read_data("languages/english.ini"))};
    a.entries[1].zip64 = true;  // one entry in its zip64 field, one in the fixed fields
    return a;
}

void write_seed(const std::string &folder, const char *name, const zipforge::Archive &archive) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = zipforge::build(archive);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "modseeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: modseeds <built data folder> <output folder>\n");
        return 2;
    }
    data_folder = argv[1];
    const std::string out = argv[2];
    write_seed(out, "zip64_campaign.vekm", campaign64());
    write_seed(out, "zip64_language.vekm", language64());

    // The shapes that once crashed or stalled the game, each refused now.
    zipforge::Archive huge = campaign64();
    huge.entries[3].claim_compressed = huge.entries[3].claim_uncompressed = uint64_t{1} << 63;
    write_seed(out, "stored_entry_of_2p63_bytes.vekm", huge);

    zipforge::Archive past = campaign64();
    past.locator_shift = 16;
    write_seed(out, "locator_past_its_record.vekm", past);

    zipforge::Archive shared = campaign64();
    shared.entries.push_back(zipforge::deflated_zeros("levels/zeros.vek", uint64_t{4} << 20));
    for (int i = 0; i < 34; i++) {
        zipforge::Entry copy = shared.entries.back();
        copy.name = "levels/copy" + std::to_string(i) + ".vek";
        copy.same_data_as = 5;
        shared.entries.push_back(copy);
    }
    write_seed(out, "entries_sharing_one_stream.vekm", shared);

    zipforge::Archive folder = campaign64();
    folder.entries[0] = zipforge::folder("system/scenes");
    write_seed(out, "scene_list_as_a_folder.vekm", folder);
    return 0;
}
