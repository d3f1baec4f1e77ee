// Our own modules: only a whole ELF shared object for this machine reaches the dynamic loader, only by
// an absolute path, and the program's folder is read whole from its link or not at all.
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/module.h"
#include "vektest.h"

namespace {

constexpr const char *REAL_MODULE = VEK_OUTPUT_DIR "/vek_launcher.so";

// The real module's bytes with `edit` applied to its ELF header.
std::string with_header(const std::function<void(ElfW(Ehdr) &)> &edit) {
    std::string bytes = vektest::read_file(REAL_MODULE);
    ElfW(Ehdr) h;
    std::memcpy(&h, bytes.data(), sizeof h);
    edit(h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

// The real module's bytes with `edit` applied to every loadable segment's program header, or to the
// first one only.
std::string with_loads(const std::function<void(ElfW(Phdr) &)> &edit, bool first_only) {
    std::string bytes = vektest::read_file(REAL_MODULE);
    ElfW(Ehdr) h;
    std::memcpy(&h, bytes.data(), sizeof h);
    for (size_t i = 0; i < h.e_phnum; i++) {
        ElfW(Phdr) p;
        const size_t at = h.e_phoff + i * sizeof p;
        std::memcpy(&p, bytes.data() + at, sizeof p);
        if (p.p_type != PT_LOAD) continue;
        edit(p);
        std::memcpy(bytes.data() + at, &p, sizeof p);
        if (first_only) break;
    }
    return bytes;
}

std::string real_cut_at(size_t size) { return vektest::read_file(REAL_MODULE).substr(0, size); }

ElfW(Ehdr) real_header() {
    ElfW(Ehdr) h;
    std::memcpy(&h, vektest::read_file(REAL_MODULE).data(), sizeof h);
    return h;
}

// Where the last byte of the real module's loadable segments ends in the file.
size_t real_loads_end() {
    size_t end = 0;
    with_loads([&](ElfW(Phdr) &p) { end = std::max<size_t>(end, p.p_offset + p.p_filesz); }, false);
    return end;
}

struct BytesCase {
    std::string name;
    std::string bytes;
    bool whole;
    const char *reason;  // a part of the reason given, or null
};

TEST(ModuleCheck, OnlyAWholeSharedObjectForThisMachinePasses) {
    const std::string real = vektest::read_file(REAL_MODULE);
    ASSERT_GT(real.size(), 30000u);
    const ElfW(Ehdr) header = real_header();
    std::vector<BytesCase> cases = {
        {"the real module", real, true, nullptr},
        // What follows the loadable segments (section headers, debugging data) the loader never maps.
        {"cut after its loadable segments", real_cut_at(header.e_shoff), true, nullptr},
        {"cut just after its loadable segments", real_cut_at(real_loads_end()), true, nullptr},
        {"cut one byte inside its loadable segments", real_cut_at(real_loads_end() - 1), false, "loadable segments"},
        {"empty", "", false, "too short"},
        {"cut inside the ELF header", real_cut_at(40), false, "too short"},
        {"cut inside the program headers", real_cut_at(header.e_phoff + sizeof(ElfW(Phdr)) + 3), false,
         "program headers"},
        {"not ELF", "#!/bin/sh\n" + std::string(200, ' '), false, "not an ELF file"},
        {"other word size", with_header([](ElfW(Ehdr) &h) { h.e_ident[EI_CLASS] = ELFCLASS32 + ELFCLASS64 - h.e_ident[EI_CLASS]; }),
         false, "word size"},
        {"other byte order",
         with_header([](ElfW(Ehdr) &h) { h.e_ident[EI_DATA] = ELFDATA2LSB + ELFDATA2MSB - h.e_ident[EI_DATA]; }), false,
         "byte order"},
        {"other machine", with_header([](ElfW(Ehdr) &h) { h.e_machine = h.e_machine == EM_SPARC ? EM_MIPS : EM_SPARC; }),
         false, "another machine"},
        {"executable", with_header([](ElfW(Ehdr) &h) { h.e_type = ET_EXEC; }), false, "not a shared object"},
        {"relocatable object", with_header([](ElfW(Ehdr) &h) { h.e_type = ET_REL; }), false, "not a shared object"},
        {"unknown ident version", with_header([](ElfW(Ehdr) &h) { h.e_ident[EI_VERSION] = 2; }), false, "version"},
        {"unknown version", with_header([](ElfW(Ehdr) &h) { h.e_version = 7; }), false, "version"},
        {"header size", with_header([](ElfW(Ehdr) &h) { h.e_ehsize = 12; }), false, "ELF header"},
        {"program header size", with_header([](ElfW(Ehdr) &h) { h.e_phentsize = 8; }), false, "ELF header"},
        {"no program headers", with_header([](ElfW(Ehdr) &h) { h.e_phnum = 0; }), false, "program header table"},
        {"program headers counted elsewhere", with_header([](ElfW(Ehdr) &h) { h.e_phnum = PN_XNUM; }), false,
         "program header table"},
        {"program headers past the end", with_header([&](ElfW(Ehdr) &h) { h.e_phoff = real.size() - 10; }), false,
         "program headers"},
        {"program header offset wrapping round",
         with_header([](ElfW(Ehdr) &h) { h.e_phoff = UINT64_MAX - 16; }), false, "program headers"},
        {"segment past the end", with_loads([&](ElfW(Phdr) &p) { p.p_filesz = real.size() - p.p_offset + 1; }, true),
         false, "loadable segments"},
        {"segment starting past the end", with_loads([&](ElfW(Phdr) &p) { p.p_offset = real.size() + 4096; }, true),
         false, "loadable segments"},
        // offset + size wraps round to a small number inside the file.
        {"segment offset and size wrapping round",
         with_loads([](ElfW(Phdr) &p) { p.p_offset = 4096, p.p_filesz = UINT64_MAX - 4000; }, true), false,
         "loadable segments"},
        {"no loadable segment", with_loads([](ElfW(Phdr) &p) { p.p_type = PT_NOTE; }, false), false, "no loadable"},
    };
    // An install or update cut off part way: everywhere inside the loadable segments.
    for (size_t cut : {size_t{64}, size_t{1000}, size_t{2000}, size_t{3000}, size_t{4096}, size_t{5000}, size_t{6000},
                       size_t{7000}, size_t{8000}, size_t{9000}, size_t{10000}, size_t{11000}, size_t{12000},
                       size_t{13000}, size_t{14000}, size_t{15000}, size_t{16000}, size_t{17000}, size_t{18000},
                       size_t{19000}, size_t{20000}, size_t{21000}, size_t{22000}, size_t{23000}}) {
        cases.push_back({"cut at " + std::to_string(cut), real_cut_at(cut), false, nullptr});
    }
    vektest::TempDir dir;
    for (const BytesCase &c : cases) {
        const std::string path = dir.file("vek_launcher.so");
        vektest::write_file(path, c.bytes);
        std::string why;
        EXPECT_EQ(platform_module_check(path.c_str(), &why), c.whole) << c.name << ": " << why;
        if (c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        }
        if (!c.whole) {
            // And the loader is never asked, so no cut module can bring the program down.
            std::string error;
            EXPECT_EQ(platform_module_open(path.c_str(), &error), nullptr) << c.name;
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.name << ": " << error;
        }
    }
}

TEST(ModuleCheck, WhatIsNotARegularFileIsNoModuleAndNeverBlocks) {
    vektest::TempDir dir;
    const std::string fifo = dir.file("fifo.so");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directory(dir.file("folder.so"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.so"));
    std::filesystem::create_symlink(REAL_MODULE, dir.file("link.so"));
    std::filesystem::create_symlink(dir.file("nothing"), dir.file("dangling.so"));
    const struct {
        const char *name;
        std::string path;
        bool whole;
        const char *reason;
    } cases[] = {
        {"a pipe with no writer", fifo, false, "not a regular file"},
        {"a folder", dir.file("folder.so"), false, "not a regular file"},
        {"a device", dir.file("zero.so"), false, "not a regular file"},
        {"missing", dir.file("missing.so"), false, "No such file"},
        {"a dangling link", dir.file("dangling.so"), false, "No such file"},
        {"a link to the module", dir.file("link.so"), true, nullptr},
    };
    for (const auto &c : cases) {
        std::string why;
        EXPECT_EQ(platform_module_check(c.path.c_str(), &why), c.whole) << c.name << ": " << why;
        if (c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        }
    }
}

// A library of the module's name that is not ours, where a search by name would find it: the current
// folder. Its constructor leaves a marker when it is loaded.
class ForeignModule : public testing::Test {
protected:
    vektest::TempDir dir;
    std::string old_cwd = std::filesystem::current_path().string();
    std::string marker = dir.file("loaded");

    void SetUp() override {
        std::filesystem::copy_file(VEK_FOREIGN_MODULE, dir.file("vek_launcher.so"));
        setenv("VEK_FOREIGN_MARKER", marker.c_str(), 1);
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        unsetenv("VEK_FOREIGN_MARKER");
    }
};

TEST_F(ForeignModule, OnlyAnAbsolutePathReachesTheLoader) {
    for (const char *path : {"vek_launcher.so", "./vek_launcher.so", ""}) {
        std::string error;
        EXPECT_EQ(platform_module_open(path, &error), nullptr) << path;
        EXPECT_NE(error.find("not an absolute path"), std::string::npos) << path << ": " << error;
        EXPECT_FALSE(vektest::file_exists(marker)) << path;
    }
    // The same file by its absolute path loads, so the marker would have told.
    std::string error;
    EXPECT_NE(platform_module_open(dir.file("vek_launcher.so").c_str(), &error), nullptr) << error;
    EXPECT_TRUE(vektest::file_exists(marker));
}

struct ProgramLinkGuard {
    ~ProgramLinkGuard() { platform_set_program_link(nullptr); }
};

TEST(ProgramDir, TheWholeAbsoluteTargetOrNothing) {
    vektest::TempDir dir;
    // A target near the longest a link may hold, past any small first buffer.
    std::string deep = "/";
    while (deep.size() < 4000) deep += std::string(200, 'd') + "/";
    const struct {
        const char *name;
        std::string target;  // empty: no link at all
        std::string folder;
    } cases[] = {
        {"absolute", "/opt/vek/bin/vek", "/opt/vek/bin/"},
        {"in the root", "/vek", "/"},
        {"replaced while running", "/opt/vek/vek (deleted)", "/opt/vek/"},
        {"a long path whole", deep + "vek", deep},
        {"relative", "bin/vek", ""},
        {"bare name", "vek", ""},
        {"no link", "", ""},
    };
    ProgramLinkGuard guard;
    for (const auto &c : cases) {
        const std::string link = dir.file("exe");
        std::filesystem::remove(link);
        if (!c.target.empty()) {
            ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0) << c.name;
        }
        platform_set_program_link(link.c_str());
        EXPECT_EQ(platform_program_dir(), c.folder) << c.name;
    }
    platform_set_program_link(nullptr);
    EXPECT_EQ(platform_program_dir(), std::filesystem::canonical(VEK_OUTPUT_DIR "/tests").string() + "/");
}

}  // namespace
