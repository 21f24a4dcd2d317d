#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

// Standard error onto /dev/null for as long as it lives.
class StderrToNull {
public:
    StderrToNull() : saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~StderrToNull() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrToNull(const StderrToNull&) = delete;
    StderrToNull& operator=(const StderrToNull&) = delete;

private:
    const int saved_;
};

}  // namespace bench
