/*
 * Joins version texts fixed at compile time with the one libcurl reports while running.
 */
#include "gui/examples/cloudflare/version.hpp"

#include <curl/curl.h>
#include <simdjson.h>

#include "brel/build_version.hpp"

namespace panel {

std::string versionText() {
    std::string text = "brel-cloudflare " BREL_VERSION " (" BREL_COMMIT ")\n";
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    text += "libcurl ";
    // Appending a null pointer to a string is undefined, so a missing version becomes a word.
    text += curl != nullptr && curl->version != nullptr ? curl->version : "unknown";
    text += "\nsimdjson " SIMDJSON_STRINGIFY(SIMDJSON_VERSION) "\n";
    text += "toolkit: none loaded; the plug-ins were built against " BREL_TOOLKIT_LIBRARIES "\n";
    return text;
}

}  // namespace panel
