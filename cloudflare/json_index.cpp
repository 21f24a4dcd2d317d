#include "cloudflare/json_index.hpp"

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace cloudflare::jsonindex {

std::size_t Padding() { return simdjson::SIMDJSON_PADDING; }

Index::Index() = default;
Index::~Index() = default;

std::string Index::build(std::string_view text) {
    if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) return "json: the answer is too large to parse";
    simdjson::error_code err = simdjson::SUCCESS;
    if (!impl_ || capacity_ < text.size()) {
        // The kernel the machine runs best (chosen at run time).
        const std::size_t capacity = std::max<std::size_t>(text.size(), 4096);
        err = impl_ ? impl_->set_capacity(capacity)
                    : simdjson::get_active_implementation()->create_dom_parser_implementation(capacity, 64, impl_);
        if (err != simdjson::SUCCESS) {
            impl_.reset();
            capacity_ = 0;
            return std::string("json: ") + simdjson::error_message(err);
        }
        capacity_ = capacity;
        grown_ = true;
    } else {
        grown_ = false;
    }
    released_ = 0;
    err =
        impl_->stage1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), simdjson::stage1_mode::regular);
    if (err != simdjson::SUCCESS) return std::string("json: ") + simdjson::error_message(err);
    return {};
}

const std::uint32_t* Index::starts() const { return impl_->structural_indexes.get(); }

std::uint32_t Index::count() const { return impl_->n_structural_indexes; }

void Index::release(std::uint32_t before) {
    // Below this the pages are not worth the faults of the next build.
    constexpr std::size_t large = std::size_t{4} << 20U;
    if (!grown_ || std::size_t{count()} * sizeof(std::uint32_t) < large) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* base = reinterpret_cast<char*>(impl_->structural_indexes.get());
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(base) % page;
    // Offsets from base of the first whole page and of the end of the last
    // whole page before `before`.
    const std::size_t first = misalign == 0 ? 0 : page - misalign;
    const std::size_t end = (misalign + std::size_t{before} * sizeof(std::uint32_t)) / page * page;
    if (end <= misalign) return;
    const std::size_t last = end - misalign;
    if (last > first && last > released_) {
        const std::size_t from = std::max(first, released_);
        // Advice only: where it does not take, the pages simply stay.
        (void)::madvise(base + from, last - from, MADV_DONTNEED);
        released_ = last;
    }
}

}  // namespace cloudflare::jsonindex
