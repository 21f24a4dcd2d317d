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
    // One read into a buffer of the file's size, as jq and python read it whole too.
    std::fseek(in, 0, SEEK_END);
    long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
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
