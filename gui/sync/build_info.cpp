/*
 * Turns the strings embedded at build time into a BuildInfo record and prints it in two layouts.
 * readBuildInfo parses the name=version lists through pairs and adds the toolkit entries whose
 * plug-in is in allPlugins() at that moment, so two calls can differ. Both text functions check
 * haveBuildInfo first and return a fixed sentence when no commit was embedded.
 */
#include "gui/sync/build_info.hpp"

#include <cerrno>
#include <string_view>

#include "gui/plugin.hpp"

namespace gui {

namespace {

std::vector<std::pair<std::string, std::string>> pairs(std::string_view list) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        const std::string_view item = list.substr(0, end);
        // The last item needs no closing ';': with end at npos the substr above takes the rest,
        // and the emptied list ends the loop.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        const std::size_t eq = item.find('=');
        // Skips empty items and those without '=', but keeps an empty version: "a=1;;b;c=" gives
        // (a, 1) and (c, empty).
        if (item.empty() || eq == std::string_view::npos) {
            continue;
        }
        out.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
    return out;
}

std::string orUnknown(const std::string& v) { return v.empty() ? "(unknown)" : v; }

}  // namespace

bool haveBuildInfo() { return std::string_view(buildinfo::commit).size() > 0; }

BuildInfo readBuildInfo() {
    BuildInfo b;
    b.Path = std::string("brel/") + program_invocation_short_name;
    b.Main = {"brel", orUnknown(buildinfo::version), buildinfo::commit};
    for (auto& [name, version] : pairs(buildinfo::libraries)) {
        b.Deps.push_back({name, orUnknown(version), ""});
    }
    const auto toolkits = pairs(buildinfo::toolkits);
    for (const aplug* p : allPlugins()) {
        for (const auto& [key, version] : toolkits) {
            // Key "p:lib" matches plug-in p and is stored as "lib". Without a colon, npos + 1
            // wraps to 0, so the whole key is both plug-in and library name.
            const std::size_t colon = key.find(':');
            if (key.substr(0, colon) == p->name) {
                b.Deps.push_back({key.substr(colon + 1), orUnknown(version), ""});
            }
        }
    }
    b.Settings = {{"compiler", buildinfo::compiler},          {"CXXFLAGS", buildinfo::flags},
                  {"CMAKE_BUILD_TYPE", buildinfo::buildType}, {"vcs", "git"},
                  {"vcs.revision", buildinfo::commit},        {"vcs.modified", buildinfo::modified}};
    return b;
}

std::string buildInfoText() {
    if (!haveBuildInfo()) {
        return "the program was built without build information\n";
    }
    const BuildInfo b = readBuildInfo();
    std::string o = "path\t" + b.Path + "\n";
    o += "mod\t" + b.Main.Path + "\t" + b.Main.Version + "\t" + b.Main.Sum + "\n";
    for (const Module& d : b.Deps) {
        o += "dep\t" + d.Path + "\t" + d.Version + "\n";
    }
    for (const auto& [k, v] : b.Settings) {
        o.append("build\t").append(k).append("=").append(v).append("\n");
    }
    return o;
}

std::string dumpModuleInfo() {
    if (!haveBuildInfo()) {
        return "the program was built without module information\n";
    }
    const BuildInfo b = readBuildInfo();
    std::string o;
    o += "mod.Path         =  " + b.Path + "\n";
    o += "mod.Main.Path    =  " + b.Main.Path + "\n";
    o += "mod.Main.Version =  " + b.Main.Version + "\n";
    o += "mod.Main.Sum     =  " + b.Main.Sum + "\n";
    for (const Module& d : b.Deps) {
        o += "\tmod.Path    =  " + d.Path + "\n";
        o += "\tmod.Version =  " + d.Version + "\n";
    }
    return o;
}

}  // namespace gui
