// The answers' gzip, done by the sandbox rather than by httplib: httplib
// compresses with zlib at its default level, more than half of the sandbox's
// CPU in a large listing; libdeflate's fastest level takes a fraction of that.
#pragma once

#include <string>
#include <string_view>

namespace sandbox {

// The content types httplib would compress: text/* but event streams, JSON,
// JavaScript, XML, XHTML and SVG.
bool CompressibleType(std::string_view contentType);

// text as one gzip member at libdeflate's fastest level; false when it fails.
bool Gzip(std::string_view text, std::string& out);

}  // namespace sandbox
