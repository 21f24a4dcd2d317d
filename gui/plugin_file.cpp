/*
 * Decides whether a plug-in file may be loaded and hands back the very descriptor it examined.
 * openPluginFile works inward from the path: the directory it names, then the open file's status
 * and ELF headers, and last the directory the file really lies in. The checks return their
 * objection as a sentence fragment, empty for none, and the first objection ends the work. The
 * descriptor is the one resource carried along, and refused() closes it when a check after the
 * open fails.
 */
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "gui/plugin_file_internal.hpp"

namespace gui::detail {
namespace {

#if defined(__x86_64__)
constexpr std::optional<int> nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::optional<int> nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::optional<int> nativeMachine = EM_386;
#elif defined(__arm__)
constexpr std::optional<int> nativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::optional<int> nativeMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr std::optional<int> nativeMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr std::optional<int> nativeMachine = EM_S390;
#else
constexpr std::optional<int> nativeMachine;  // unknown here: the loader decides
#endif

constexpr unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char nativeData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

bool trustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

std::string ownerText(uid_t uid) {
    return "owned by uid " + std::to_string(uid) + ", neither this user nor root";
}

std::string errorText(int err) { return std::generic_category().message(err); }

// Purely textual: "toolkit/a.so" gives "toolkit", a bare "a.so" gives ".", and "/a.so" gives "/",
// because cutting at slash 0 would leave an empty path that stat() rejects.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file in dir could have been planted or replaced by another account.
std::string directoryRefusal(const std::string& dir, const struct stat& st) {
    if (!trustedOwner(st.st_uid)) {
        return "lies in " + dir + ", which is " + ownerText(st.st_uid);
    }
    // Mode 0777 is refused but 1777, as /tmp usually has, passes: with the sticky bit, other
    // accounts can add entries but cannot rename or remove ones they don't own.
    if ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0) {
        return "lies in " + dir + ", which others can write to and which has no sticky bit";
    }
    return {};
}

std::string directoryRefusal(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return "lies in " + dir + ", which cannot be examined: " + errorText(errno);
    }
    return directoryRefusal(dir, st);
}

// Fills all size bytes or returns false. pread may deliver less than asked, so the loop goes on
// from where it stopped; reaching the end of the file early counts as failure.
bool readAt(int fd, void* out, std::size_t size, off_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Whether the dynamic loader can map the file without touching a page past
// its end (which raises SIGBUS inside the loader) and whether it is meant for
// this machine at all.
std::string elfRefusal(int fd, std::uint64_t size) {
    ElfW(Ehdr) eh{};
    if (size < sizeof eh) {
        return "is too short for an ELF header (" + std::to_string(size) + " bytes)";
    }
    if (!readAt(fd, &eh, sizeof eh, 0)) {
        return "cannot be read: " + errorText(errno);
    }
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
        return "is not an ELF file";
    }
    // The machine field is looked at only after class and byte order match, since the header was
    // read in this machine's own layout. Without a nativeMachine those two tests stand alone.
    if (eh.e_ident[EI_CLASS] != nativeClass || eh.e_ident[EI_DATA] != nativeData ||
        (nativeMachine && eh.e_machine != *nativeMachine)) {
        return "is an ELF file for another machine";
    }
    // Position-independent executables also carry ET_DYN and get past this test.
    if (eh.e_type != ET_DYN) {
        return "is not a shared object";
    }
    // The table is read below as an array of Phdr, so the entry size must match exactly. PN_XNUM
    // means the real count is kept in a section header, which is not consulted here.
    if (eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM) {
        return "has no program headers this loader reads";
    }
    // With e_phoff 64 and 9 headers of 56 bytes the table ends at 568, so a 500-byte file is
    // refused. The separate test of e_phoff catches an offset so large that the sum wraps round.
    const std::uint64_t tableEnd = std::uint64_t{eh.e_phoff} + std::uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr));
    if (eh.e_phoff > size || tableEnd > size) {
        return "is cut short: its program headers end at byte " + std::to_string(tableEnd) + " of a " +
               std::to_string(size) + "-byte file";
    }
    // The table is known to fit in the file by now, so a made-up count cannot ask for more memory
    // than the file's size.
    std::vector<ElfW(Phdr)> headers(eh.e_phnum);
    if (!readAt(fd, headers.data(), headers.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(eh.e_phoff))) {
        return "cannot be read: " + errorText(errno);
    }
    for (const auto& ph : headers) {
        // Every segment, not only the loadable ones: the loader reads notes
        // and the dynamic section from the file as well.
        if (ph.p_type == PT_NULL || ph.p_filesz == 0) {
            // Such an entry takes no bytes from the file (PT_GNU_STACK, for one), so its offset
            // says nothing about a cut.
            continue;
        }
        // A 64-bit offset of 0x1000 with a size of 0xFFFFFFFFFFFFF000 adds up to 0, which looks
        // well inside the file; end < p_offset is what catches it.
        const std::uint64_t end = std::uint64_t{ph.p_offset} + ph.p_filesz;
        if (ph.p_offset > size || end > size || end < ph.p_offset) {
            return "is cut short: a segment ends at byte " + std::to_string(end) + " of a " +
                   std::to_string(size) + "-byte file";
        }
    }
    return {};
}

// st must come from fstat on this same fd. The ELF check goes last because it relies on st_size,
// which gives a length in bytes only for a regular file.
std::string refusalOf(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        return "is not a regular file";
    }
    if (!trustedOwner(st.st_uid)) {
        return "is " + ownerText(st.st_uid);
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "is writable by group or others";
    }
    return elfRefusal(fd, static_cast<std::uint64_t>(st.st_size));
}

// The directory the open file really lies in, after every link.
std::optional<std::string> realDirectory(int fd) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(descriptorPath(fd).c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a result that fills the buffer is treated
    // as incomplete and dropped.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    return parentOf(target);
}

// Callers put errno's text into reason before the call, so close() cannot overwrite the error
// being reported.
OpenedPlugin refused(std::string reason, int fd = -1) {
    if (fd >= 0) {
        ::close(fd);
    }
    return {OpenedPlugin::Status::Refused, -1, std::move(reason)};
}

}  // namespace

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Checks no directory, and leaves fd open whatever the answer; closing it stays with the caller.
std::string descriptorRefusal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return "cannot be examined: " + errorText(errno);
    }
    return refusalOf(fd, st);
}

OpenedPlugin openPluginFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // stat() follows links, so a dangling link ends up here as Missing too.
        if (errno == ENOENT || errno == ENOTDIR) {
            return {OpenedPlugin::Status::Missing, -1, {}};
        }
        // Any other failure to look is left to open(), which says why.
    } else if (!S_ISREG(st.st_mode)) {
        return refused("is not a regular file");  // not even opened: a FIFO would block
    }
    const std::string dir = parentOf(path);
    if (std::string why = directoryRefusal(dir); !why.empty()) {
        return refused(std::move(why));
    }
    // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since stat(); O_CLOEXEC
    // keeps the descriptor out of programs this process executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return refused("cannot be opened: " + errorText(errno));
    }
    // Overwrites what stat() said about the path, so the checks from here on describe the file
    // actually opened.
    if (::fstat(fd, &st) != 0) {
        return refused("cannot be examined: " + errorText(errno), fd);
    }
    if (std::string why = refusalOf(fd, st); !why.empty()) {
        return refused(std::move(why), fd);
    }
    // Through a link the file may lie elsewhere; that directory counts too.
    const auto real = realDirectory(fd);
    if (!real) {
        return refused("cannot be located: " + errorText(errno), fd);
    }
    struct stat given {};
    struct stat actual {};
    if (::stat(real->c_str(), &actual) != 0) {
        return refused("lies in " + *real + ", which cannot be examined: " + errorText(errno), fd);
    }
    // Compares device and inode because one directory can be spelled "toolkit" and
    // "/home/u/toolkit". A match was already judged above; if the named directory can no longer be
    // examined, same is false and the real one is judged.
    const bool same =
        ::stat(dir.c_str(), &given) == 0 && given.st_dev == actual.st_dev && given.st_ino == actual.st_ino;
    if (!same) {
        if (std::string why = directoryRefusal(*real, actual); !why.empty()) {
            return refused(std::move(why), fd);
        }
    }
    return {OpenedPlugin::Status::Open, fd, {}};
}

bool workingFolderIsProgramFolder() {
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    // An unreadable or overlong link counts as not being the program's folder.
    if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) {
        return false;
    }
    exe.resize(static_cast<std::size_t>(n));
    struct stat program {};
    struct stat working {};
    // A program whose file was replaced reads as "<path> (deleted)": its
    // folder then fails to match, which is the safe answer.
    if (::stat(parentOf(exe).c_str(), &program) != 0 || ::stat(".", &working) != 0) {
        return false;
    }
    return program.st_dev == working.st_dev && program.st_ino == working.st_ino;
}

__attribute__((weak)) bool searchWorkingFolder() { return workingFolderIsProgramFolder(); }

}  // namespace gui::detail
