// format-json FILE: formatJSON of the file's text on standard output, so the
// comparison script times it as a process, the same way as jq and python.
#include <cstdio>
#include <iostream>

#include "cloudflare/json.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: format-json FILE\n";
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 2;
    }
    std::string text;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    auto f = cloudflare::formatJSON(text);
    if (!f.ok()) {
        std::cerr << f.Error << "\n";
        return 1;
    }
    std::fwrite(f.Text.data(), 1, f.Text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
