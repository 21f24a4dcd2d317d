// Fuzzes the configuration file reader through a real file descriptor, so
// the chunked reading, the line limit and the field splitting all run.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gui/examples/cloudflare/config_file.hpp"

namespace {

bool hasSpace(const std::string& s) {
    for (const std::string& f : panel::splitFields(s)) {
        if (f != s) {
            return true;
        }
    }
    return s.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("config", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    panel::ZoneMap map;
    // Lines are built but not printed: printing would flood the fuzzer's output.
    (void)panel::readZoneLines(fd, map, [](const std::string&) {});
    ::close(fd);

    // Every stored record holds four single words and is keyed by its domain;
    // the e-mail address is empty for a token (its word was "-").
    for (const std::string& domain : map.domains()) {
        const auto c = map.find(domain);
        if (!c || c->domain != domain || hasSpace(c->domain) || hasSpace(c->zoneID) || hasSpace(c->auth) ||
            (!c->email.empty() && hasSpace(c->email))) {
            std::abort();
        }
    }
    return 0;
}
