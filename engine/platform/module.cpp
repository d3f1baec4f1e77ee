// Run-time loading of our own shared modules. A module stays loaded until the program ends: the
// toolkit behind the launcher registers types and exit handlers that must outlive its last window.
//
// Before the loader sees a file it is checked against the ELF layout: the loader maps the loadable
// segments from the file as the program headers place them, and touching a mapped page past the
// end of the file raises SIGBUS, so a module cut off by an interrupted copy would end the game
// instead of leaving it without its launcher.
#include "engine/platform/module.h"

#include "engine/platform/mapped_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

// The running program's own ELF header, placed by the linker; the module must match its class,
// byte order and machine.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace {

constexpr const char *OWN_EXE_LINK = "/proc/self/exe";
// The kernel gives paths of up to a page; the buffer grows past that rather than cut a path off.
constexpr size_t LINK_BUFFER_START = 256;
constexpr size_t LINK_BUFFER_MAX = size_t{1} << 20;

struct ModuleState {
    std::string program_link = OWN_EXE_LINK;
};
ModuleState module_state;

// The whole target of `link`, or empty when it cannot be read whole.
std::string read_link_whole(const std::string &link) {
    for (size_t size = LINK_BUFFER_START; size <= LINK_BUFFER_MAX; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t n = readlink(link.c_str(), buffer.data(), size);
        if (n <= 0) return {};
        // A target that fills the buffer may have been cut off: readlink says nothing either way.
        if (static_cast<size_t>(n) < size) return std::string(buffer.data(), static_cast<size_t>(n));
    }
    return {};
}

// Whether `count` bytes from `offset` lie within a file of `size` bytes, without any sum that could
// wrap.
bool within(uint64_t offset, uint64_t count, uint64_t size) { return count <= size && offset <= size - count; }

// Why the ELF header `h` of a file of `size` bytes is not one the loader can take whole here;
// null when it is.
const char *header_fault(const ElfW(Ehdr) &h, uint64_t size) {
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (h.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS]) return "built for another word size";
    if (h.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA]) return "built for another byte order";
    if (h.e_ident[EI_VERSION] != EV_CURRENT || h.e_version != EV_CURRENT) return "an unknown ELF version";
    if (h.e_machine != __ehdr_start.e_machine) return "built for another machine";
    if (h.e_type != ET_DYN) return "not a shared object";
    if (h.e_ehsize != sizeof(ElfW(Ehdr)) || h.e_phentsize != sizeof(ElfW(Phdr))) return "a damaged ELF header";
    if (h.e_phnum == 0 || h.e_phnum == PN_XNUM) return "a damaged program header table";
    if (!within(h.e_phoff, uint64_t{h.e_phnum} * sizeof(ElfW(Phdr)), size)) return "cut off inside its program headers";
    return nullptr;
}

// Why the file open as `fd` cannot be loaded whole; null when it can.
const char *file_fault(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    ElfW(Ehdr) header;
    if (size < sizeof header || !mapped_file_read_at(fd, 0, &header, sizeof header)) return "too short for an ELF header";
    if (const char *fault = header_fault(header, size)) return fault;
    std::vector<ElfW(Phdr)> programs(header.e_phnum);
    if (!mapped_file_read_at(fd, header.e_phoff, programs.data(), programs.size() * sizeof(ElfW(Phdr)))) {
        return "cut off inside its program headers";
    }
    int loadable = 0;
    for (const ElfW(Phdr) &p : programs) {
        if (p.p_type != PT_LOAD) continue;
        loadable++;
        if (!within(p.p_offset, p.p_filesz, size)) return "cut off inside its loadable segments";
    }
    return loadable > 0 ? nullptr : "no loadable segments";
}

}  // namespace

std::string platform_program_dir() {
    const std::string path = read_link_whole(module_state.program_link);
    if (path.empty() || path[0] != '/') return {};
    return path.substr(0, path.rfind('/') + 1);
}

void platform_set_program_link(const char *link) { module_state.program_link = link ? link : OWN_EXE_LINK; }

bool platform_module_check(const char *path, std::string *why) {
    // Without O_NONBLOCK a pipe of the module's name would hold the start until someone wrote to it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const char *fault = fd < 0 ? std::strerror(errno) : file_fault(fd);
    if (fd >= 0) close(fd);
    if (fault && why) *why = std::string(path) + ": " + fault;
    return !fault;
}

PlatformModule *platform_module_open(const char *path, std::string *error) {
    if (path[0] != '/') {
        if (error) *error = std::string(path) + ": not an absolute path";
        return nullptr;
    }
    if (!platform_module_check(path, error)) return nullptr;
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char *why = dlerror();
        *error = why ? why : path;
    }
    return static_cast<PlatformModule *>(handle);
}

void *platform_module_symbol(PlatformModule *module, const char *name) {
    return module ? dlsym(module, name) : nullptr;
}
