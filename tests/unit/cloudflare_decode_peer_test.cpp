// Our decoder against a reference on Python's json.loads that applies the
// same typed rules (decode_reference.py): every file of the decoder's fuzz
// corpus must get the same verdict from both, refused or the same records,
// success, errors and paging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cloudflare/records.hpp"

namespace {

// Hex keeps spaces, commas, line breaks and invalid UTF-8 in a field from disturbing the one-line
// form that is compared. The byte must be unsigned: a negative char would index outside digits.
// 0xE9 becomes "e9".
std::string hex(const std::string& s) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

const char* flag(bool b) { return b ? "true" : "false"; }

// The form decode_reference.py prints.
std::string render(const cloudflare::DecodeResult& d) {
    // Just the verdict is compared for a refusal, since the wording of the two decoders' errors
    // may differ.
    if (!d.ok())
        return "refused";
    const cloudflare::DecodedAnswer& a = d.Answer;
    std::ostringstream out;
    // A dash stands for a value that is absent, so a missing success differs from false, and a
    // missing priority from 0.
    out << "ok success=" << (a.Success ? flag(*a.Success) : "-") << " records=[";
    for (std::size_t i = 0; i < a.Records.Result.size(); ++i) {
        const cloudflare::RecordEntry& r = a.Records.Result[i];
        out << (i > 0 ? " " : "") << '{' << hex(r.ID) << ',' << hex(r.Type) << ',' << hex(r.Name) << ','
            << hex(r.Content) << ',' << flag(r.Proxied) << ',' << flag(r.Proxiable) << ',' << r.TTL << ',';
        if (r.Priority)
            out << *r.Priority;
        else
            out << '-';
        out << '}';
    }
    out << "] errors=[";
    for (std::size_t i = 0; i < a.Errors.size(); ++i) {
        const cloudflare::APIError& e = a.Errors[i];
        out << (i > 0 ? " " : "") << '(' << e.Code << ',' << hex(e.Message) << ",[";
        // The chain is written inside its parent error in the order held, one level deep.
        for (std::size_t c = 0; c < e.Chain.size(); ++c)
            out << (c > 0 ? " " : "") << '(' << e.Chain[c].Code << ',' << hex(e.Chain[c].Message) << ')';
        out << "])";
    }
    out << "] info=";
    if (a.Info) {
        out << a.Info->Page << ',' << a.Info->PerPage << ',' << a.Info->Count << ',' << a.Info->TotalCount
            << ',' << a.Info->TotalPages;
    } else {
        out << '-';
    }
    return out.str();
}

TEST(DecodePeer, EveryCorpusFileGetsThePythonReferencesVerdict) {
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(DECODE_CORPUS))
        files.push_back(f.path());
    // Directory order is unspecified; sorting makes the command and the order of reports the same
    // on each run.
    std::sort(files.begin(), files.end());
    // Catches a wrong or nearly empty corpus directory, with which the comparison would pass
    // without testing much.
    ASSERT_GT(files.size(), 40u);

    // popen hands this to the shell. The single quotes keep spaces in a path together, so corpus
    // paths must not contain a single quote themselves.
    std::string command = std::string(PYTHON3) + " " + DECODE_REFERENCE;
    for (const auto& f : files)
        command += " '" + f.string() + "'";
    std::map<std::string, std::string> reference;
    {
        FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string all;
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            all.append(buf, n);
        // A reference script that stops with an error fails the test here, before its partial
        // output is compared.
        ASSERT_EQ(::pclose(p), 0) << command;
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);) {
            // Each line is a bare file name, a tab and the verdict in render's form.
            const auto tab = line.find('\t');
            reference[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    // One entry for each file: names that the script skipped or printed twice would make the map
    // smaller.
    ASSERT_EQ(reference.size(), files.size());

    std::size_t refused = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto d = cloudflare::DecodeDNSRecords(body);
        // A name missing from the map yields an empty string, which render never returns, so it
        // shows up as a mismatch.
        EXPECT_EQ(render(d), reference[f.filename().string()]) << d.Error;
        refused += d.ok() ? 0 : 1;
    }
    // The corpus holds both kinds.
    EXPECT_GT(refused, 10u);
    // More than 10 files must be accepted as well. The size was asserted to be above 40, so the
    // subtraction cannot wrap.
    EXPECT_LT(refused, files.size() - 10);
}

}  // namespace
