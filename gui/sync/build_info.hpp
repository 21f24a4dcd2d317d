// What the program was built from, embedded at build time.
#pragma once

#include <string>
#include <vector>

namespace gui {

struct Module {
    std::string Path;
    std::string Version;
    std::string Sum;  // the main module's git commit; empty for dependencies
};

struct BuildInfo {
    std::string Path;  // the main program, "brel/<program>"
    Module Main;
    std::vector<Module> Deps;  // the build's libraries, then those of the loaded toolkits
    std::vector<std::pair<std::string, std::string>> Settings;
};

// False when the build embedded nothing (no git, no versions found).
bool haveBuildInfo();
// The build information, with the toolkit libraries of the plug-ins loaded
// now. Any thread.
BuildInfo readBuildInfo();
// The build information in full, one fact per line.
std::string buildInfoText();
// The module lines: the main module, then each dependency.
std::string dumpModuleInfo();

namespace buildinfo {
// Filled by the generated build_info.cpp.
extern const char* const commit;
extern const char* const version;
extern const char* const modified;
extern const char* const compiler;
extern const char* const flags;
extern const char* const buildType;
// name=version pairs, ';'-separated; toolkits as plugin:library=version.
extern const char* const libraries;
extern const char* const toolkits;
}  // namespace buildinfo

}  // namespace gui
