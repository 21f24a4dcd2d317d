// format-json FILE: formatJSON of the file's text on standard output, so the
// comparison script times it as a process, the same way as jq, python and node.
// format-json --decode FILE: decodes the file into DNSRecords and prints the
// number of records, the process form of the decoding figure.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cloudflare/json.hpp"
#include "cloudflare/records.hpp"

int main(int argc, char** argv) {
    const bool decode = argc == 3 && std::string_view(argv[1]) == "--decode";
    if (argc != 2 && !decode) {
        std::cerr << "usage: format-json [--decode] FILE\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        std::cerr << "cannot open " << path << "\n";
        return 2;
    }
    // One read into a buffer of the file's size, as the peers read it whole
    // too; the decoder's padding is reserved behind it, so it reads in place.
    std::fseek(in, 0, SEEK_END);
    long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    std::string text;
    text.reserve((size > 0 ? static_cast<std::size_t>(size) : 0) + cloudflare::DecodePadding());
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    if (decode) {
        auto d = cloudflare::DecodeDNSRecords(text, text.capacity() - text.size());
        if (!d.ok()) {
            std::cerr << d.Error << "\n";
            return 1;
        }
        std::printf("%zu\n", d.Answer.Records.Result.size());
        return 0;
    }
    auto f = cloudflare::formatJSON(text);
    if (!f.ok()) {
        std::cerr << f.Error << "\n";
        return 1;
    }
    std::fwrite(f.Text.data(), 1, f.Text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
