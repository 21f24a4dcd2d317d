// The answers' gzip, done by the sandbox rather than by httplib: httplib
// compresses at zlib's default level, which cost more than half of the
// sandbox's CPU in a large listing, for about 15 % fewer bytes than the
// fastest level.
#pragma once

#include <string>
#include <string_view>

namespace sandbox {

// The content types httplib would compress: text/* but event streams, JSON,
// JavaScript, XML, XHTML and SVG.
bool CompressibleType(std::string_view contentType);

// text as one gzip member at zlib's fastest level; false when zlib fails.
bool Gzip(std::string_view text, std::string& out);

}  // namespace sandbox
