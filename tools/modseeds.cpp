// modseeds: writes the mod fuzzer's zip64 seeds and its hostile archives into a folder, from files of
// the built game data (tools/zip_forge.h makes the zip archives byte by byte), and a 7z archive that
// claims more memory than a player's machine may give; and the seeds of the layout fuzzer, the
// descriptions of archives (tools/zip_layout.h), most of them written as archives for the mod fuzzer
// too.
// Usage: modseeds <built data folder> <mod seeds> <layout seeds>
//        (fuzz/corpus/mod and fuzz/corpus/zip_layout)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/zip_forge.h"
#include "tools/zip_layout.h"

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

using ziplayout::Plan;
using ziplayout::PlanEntry;

// The plan entry of PLAN_NAMES' `name`.
PlanEntry layout_entry(const char *name, uint8_t method, const std::string &text = "") {
    for (size_t i = 0; i < ziplayout::PLAN_NAME_COUNT; i++) {
        if (std::string(ziplayout::PLAN_NAMES[i]) != name) continue;
        PlanEntry e;
        e.name = static_cast<uint8_t>(i);
        e.method = method;
        e.text = text;
        return e;
    }
    std::fprintf(stderr, "modseeds: %s is no name of the layout's table\n", name);
    std::exit(1);
}

PlanEntry layout_zeros(const char *name, uint32_t count) {
    PlanEntry e = layout_entry(name, ziplayout::METHOD_ZEROS);
    e.zeros = count;
    return e;
}

// A campaign as campaign64 holds it, for the layout fuzzer's readers to get far.
Plan plan_campaign() {
    Plan p;
    p.entries = {
        layout_entry("system/scenes", ziplayout::METHOD_DEFLATED, "cutscene drain\nlevel sewer_drain \"Drain\"\nend\n"),
        layout_entry("levels/sewer_drain.vek", ziplayout::METHOD_STORED, read_data("levels/sewer_drain.vek")),
        layout_entry("cutscenes/drain", ziplayout::METHOD_DEFLATED, read_data("cutscenes/drain")),
        layout_entry("cutscenes/drain.en", ziplayout::METHOD_STORED, read_data("cutscenes/drain.en")),
        layout_entry("system/tweaks.ini", ziplayout::METHOD_STORED, "[player]\njump = 1500\n"),
        layout_entry("graphics/level_sewer/", ziplayout::METHOD_STORED),
    };
    return p;
}

Plan zip64(Plan p) {
    p.flags |= ziplayout::ARCHIVE_ZIP64_END;
    for (PlanEntry &e : p.entries) e.flags |= ziplayout::ENTRY_ZIP64;
    return p;
}

struct PlanSeed {
    const char *name;
    Plan (*plan)();
    bool as_mod;  // also written as an archive for the mod fuzzer
};

const PlanSeed PLAN_SEEDS[] = {
    {"campaign", plan_campaign, false},
    {"zip64_campaign", [] { return zip64(plan_campaign()); }, false},
    // 98 bytes: the zip64 locator at offset 0 and the end record at 20 (its fields marked as in the
    // zip64 record), whose comment is the zip64 end record the locator points at.
    {"zip64_locator_at_the_start",
     [] {
         Plan p;
         p.flags = ziplayout::ARCHIVE_ZIP64_MARKS;
         p.prefix_kind = ziplayout::EXTRA_ZIP64_RECORD;
         p.prefix_record = 42;
         p.comment_kind = ziplayout::EXTRA_ZIP64_RECORD;
         return p;
     },
     true},
    {"scene_list_linked_to_a_parent",
     [] {
         Plan p = plan_campaign();
         p.entries[0] = layout_entry("system/scenes", ziplayout::METHOD_STORED, "a/..");
         p.entries[0].external = ziplayout::EXTERNAL_UNIX_LINK;
         return p;
     },
     true},
    // 256 links, each to the next, the last to "a/..".
    {"chain_of_links",
     [] {
         Plan p;
         PlanEntry link = layout_entry("system/scenes", ziplayout::METHOD_STORED, "a/..");
         link.external = ziplayout::EXTERNAL_UNIX_LINK;
         link.flags = ziplayout::ENTRY_LINK_TO_NEXT;
         link.copies = 255;
         p.entries = {link};
         return p;
     },
     true},
    {"scene_list_of_zeros_past_the_largest_file",
     [] {
         Plan p;
         p.entries = {layout_zeros("system/scenes", ziplayout::PLAN_ZEROS_MAX)};
         p.entries[0].flags = ziplayout::ENTRY_PAST_LARGEST_FILE;
         return zip64(p);
     },
     true},
    {"scene_list_stated_small_inflating_further",
     [] {
         Plan p;
         p.entries = {layout_zeros("system/scenes", ziplayout::PLAN_ZEROS_MAX)};
         p.entries[0].flags = ziplayout::ENTRY_CLAIM_UNCOMPRESSED | ziplayout::ENTRY_CLAIM_IN_LOCAL;
         p.entries[0].claim_uncompressed = 64;
         return zip64(p);
     },
     true},
    {"many_entries",
     [] {
         Plan p = plan_campaign();
         // 12 x 250 copies of a level; their names are numbered within each run of copies.
         for (int run = 0; run < 12; run++) {
             PlanEntry level = layout_entry("levels/one.vek", ziplayout::METHOD_STORED, "level one");
             level.name = static_cast<uint8_t>(ziplayout::PLAN_NAME_COUNT);
             level.raw_name = "levels/" + std::to_string(run) + "_";
             level.copies = 249;
             p.entries.push_back(level);
         }
         return p;
     },
     true},
    {"entries_sharing_one_stream",
     [] {
         Plan p = plan_campaign();
         PlanEntry copy = layout_entry("levels/one.vek", ziplayout::METHOD_STORED);
         copy.same_data_as = 1;
         copy.copies = 33;
         p.entries.push_back(layout_zeros("levels/sewer_drain.vek", ziplayout::PLAN_ZEROS_MAX));
         p.entries.push_back(copy);
         return zip64(p);
     },
     false},
    // A stored level whose content is another entry's local header and data, where that entry's
    // central record points: the two streams overlap, and libzip finds both consistent.
    {"entry_inside_another",
     [] {
         Plan p;
         const zipforge::Entry inner = zipforge::stored("levels/one.vek", "level one");
         zipforge::Archive alone;
         alone.entries = {inner};
         const std::string archive = zipforge::build(alone);
         PlanEntry outer = layout_entry("levels/sewer_drain.vek", ziplayout::METHOD_STORED,
                                        archive.substr(0, 30 + inner.name.size() + inner.data.size()));
         PlanEntry pointing = layout_entry("levels/one.vek", ziplayout::METHOD_STORED, inner.data);
         pointing.flags = ziplayout::ENTRY_CLAIM_OFFSET;
         pointing.claim_offset = 30 + std::string(ziplayout::PLAN_NAMES[outer.name]).size();
         p.entries = {outer, pointing};
         return p;
     },
     true},
    {"sounds_zip64",
     [] {
         Plan p;
         p.entries = {layout_entry("sounds/jump.ogg", ziplayout::METHOD_STORED, read_data("sounds/jump.ogg")),
                      layout_entry("sounds/hurt.ogg", ziplayout::METHOD_DEFLATED, read_data("sounds/hurt.ogg"))};
         p.comment_kind = ziplayout::EXTRA_BYTES;
         p.comment = "sounds";
         return zip64(p);
     },
     true},
    {"scene_list_as_a_folder",
     [] {
         Plan p = zip64(plan_campaign());
         p.entries[0] = layout_entry("system/scenes/", ziplayout::METHOD_STORED);
         return p;
     },
     false},
    {"dos_names",
     [] {
         Plan p = plan_campaign();
         for (PlanEntry &e : p.entries) e.host = 0;
         p.entries[0].name = layout_entry("system\\scenes", 0).name;
         return p;
     },
     false},
    {"scene_list_as_a_file_and_a_folder",
     [] {
         Plan p = plan_campaign();
         p.entries.push_back(layout_entry("system/scenes/x", ziplayout::METHOD_STORED, "x"));
         return p;
     },
     false},
    // What once cost more than the archive is: a name 2,049 folders deep, past the longest; five
    // levels that say they inflate to 256 MiB each; entries packed in ways the game does not read, and
    // an encrypted one; end records in the comment that state a million entries together.
    {"name_past_the_longest",
     [] {
         Plan p = plan_campaign();
         PlanEntry deep = layout_entry("levels/one.vek", ziplayout::METHOD_STORED, "deep");
         deep.name = static_cast<uint8_t>(ziplayout::PLAN_NAME_COUNT);
         for (int i = 0; i < 2049; i++) deep.raw_name += "a/";
         deep.raw_name += "x";
         p.entries.push_back(deep);
         return p;
     },
     true},
    {"levels_past_the_inflated_cap",
     [] {
         Plan p = plan_campaign();
         PlanEntry level = layout_entry("levels/one.vek", ziplayout::METHOD_DEFLATED, "s");
         level.flags = ziplayout::ENTRY_CLAIM_UNCOMPRESSED;
         level.claim_uncompressed = FILE_SIZE_MAX;
         level.copies = 4;
         p.entries.push_back(level);
         return p;
     },
     true},
    {"methods_the_game_does_not_read",
     [] {
         Plan p = plan_campaign();
         for (const uint16_t method : {9, 12, 14, 93, 95, 99}) {
             PlanEntry e = layout_entry("levels/one.vek", ziplayout::METHOD_OTHER, "packed");
             e.other_method = method;
             p.entries.push_back(e);
         }
         return p;
     },
     true},
    {"scene_list_packed_with_bzip2",
     [] {
         Plan p = plan_campaign();
         p.entries[0].method = ziplayout::METHOD_OTHER;
         p.entries[0].other_method = 12;
         return p;
     },
     true},
    {"encrypted_scene_list",
     [] {
         Plan p = plan_campaign();
         p.entries[0].flags |= ziplayout::ENTRY_ENCRYPTED;
         return p;
     },
     true},
    {"end_records_in_the_comment",
     [] {
         Plan p = plan_campaign();
         p.comment_kind = ziplayout::EXTRA_BYTES;
         for (int i = 0; i < 17; i++) p.comment += zipforge::end_record(0xFFFF, 0, 0);
         return p;
     },
     true},
};

void write_plan_seed(const std::string &mods, const std::string &layouts, const PlanSeed &seed) {
    const Plan plan = seed.plan();
    const std::string archive = zipforge::build(ziplayout::plan_archive(plan));
    const std::string described = ziplayout::plan_write(plan);
    // The fuzzer reads the description back into the very archive.
    const Plan read = ziplayout::plan_read(reinterpret_cast<const uint8_t *>(described.data()), described.size());
    if (zipforge::build(ziplayout::plan_archive(read)) != archive) {
        std::fprintf(stderr, "modseeds: the plan %s does not read back as written\n", seed.name);
        std::exit(1);
    }
    write_bytes(layouts, (std::string(seed.name) + ".plan").c_str(), described);
    if (seed.as_mod) write_bytes(mods, (std::string(seed.name) + ".vekm").c_str(), archive);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: modseeds <built data folder> <mod seeds> <layout seeds>\n");
        return 2;
    }
    data_folder = argv[1];
    const std::string out = argv[2];
    const std::string layouts = argv[3];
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

    // A zip64 end record that states one entry past the limit, over a directory of five.
    write_bytes(out, "zip64_end_record_past_the_entry_limit.vekm",
                zipforge::stating_entries(zipforge::build(campaign64()), (uint64_t{1} << 20) + 1));

    for (const PlanSeed &seed : PLAN_SEEDS) write_plan_seed(out, layouts, seed);
    return 0;
}
