/*
 * Decides by content type whether an answer is worth compressing, and compresses text with a
 * libdeflate compressor that each thread keeps for itself, so handlers need no lock.
 */
#include "compression.hpp"

#include <libdeflate.h>

#include <memory>

namespace sandbox {
namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

bool CompressibleType(std::string_view type) {
    return (type.starts_with("text/") && type != "text/event-stream") || type == "image/svg+xml" ||
           type == "application/javascript" || type == "application/json" || type == "application/xml" ||
           type == "application/xhtml+xml";
}

bool Gzip(std::string_view text, std::string& out) {
    // One compressor per handler thread, kept for the thread's life (making
    // one allocates its tables).
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return false;
    // Sized for the worst case first, then cut to the real length. libdeflate reports failure as
    // 0, which leaves out empty and returns false.
    out.resize(libdeflate_gzip_compress_bound(compressor.get(), text.size()));
    std::size_t n = libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(), out.size());
    out.resize(n);
    return n > 0;
}

}  // namespace sandbox
