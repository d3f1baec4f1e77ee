// modseeds: writes the mod fuzzer's zip64 seeds and its hostile archives into a folder, from files of
// the built game data (tools/zip_forge.h makes the zip archives byte by byte), and a 7z archive that
// claims more memory than a player's machine may give.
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

// A 7z archive whose packed header claims 3 GiB once unpacked: PhysFS's 7z reader asks for that
// much memory at once, and the game ends with "Could not load mod" when it gets none.
std::string sevenzip_claiming_3gib() {
    auto number = [](uint64_t v) {  // 7z's numbers: a first byte of 0xF0 and four bytes up to 2^35
        std::string out(1, char(0xF0 | (v >> 32)));
        zipforge::put32(out, v & 0xFFFFFFFFu);
        return out;
    };
    const std::string header = std::string("\x17\x06\x00\x01\x09\x01\x00\x07\x0B\x01\x00\x01\x01\x00\x0C", 15) +
                               number(uint64_t{3} << 30) + std::string("\x00\x00", 2);
    std::string start;
    zipforge::put64(start, 1);  // the header follows one byte of packed data
    zipforge::put64(start, header.size());
    zipforge::put32(start, zipforge::crc32(header));
    std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    zipforge::put32(out, zipforge::crc32(start));
    return out + start + "x" + header;
}

void write_bytes(const std::string &folder, const char *name, const std::string &bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "modseeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void write_seed(const std::string &folder, const char *name, const zipforge::Archive &archive) {
    write_bytes(folder, name, zipforge::build(archive));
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
    write_bytes(out, "7z_header_claiming_3gib.vekm", sevenzip_claiming_3gib());
    return 0;
}
