// Vetting a plug-in file before the dynamic loader sees it.
//
// A plug-in's initialisers run as the user who starts the program, before
// the loader even looks for the entry points, so a file another account could
// have planted or changed is refused; and a file the dynamic loader would
// fault on (cut short, another machine's) is refused too. The file is opened
// once and every check is made on that descriptor, which is then what gets
// loaded (through /proc/self/fd/N), so nothing can be swapped in between.
#pragma once

#include <string>

namespace gui::detail {

struct OpenedPlugin {
    enum class Status {
        Missing,  // no file at the path
        Refused,  // reason says why; nothing is open
        Open,     // fd passed every check
    };
    Status status = Status::Missing;
    int fd = -1;
    std::string reason;
};

// Opens the plug-in file at path and checks it: a regular file owned by this
// user or root and writable by neither group nor others, in a directory owned
// by this user or root that others cannot write to (unless it has the sticky
// bit), holding a shared object of this machine with every segment in the
// file. Both the directory named by path and the one the file really lies in
// (after links) are checked. The caller owns an Open result's fd.
OpenedPlugin openPluginFile(const std::string& path);

// Whether the working directory is the folder the running program lies in,
// as in a build tree run as ./program (compared as directories, so links to
// either do not matter). An installed program started in a user's folder is
// not, and a toolkit/ folder there must not put code into it.
bool workingFolderIsProgramFolder();

// Whether the search tries toolkit/<name>.so in the working directory:
// workingFolderIsProgramFolder(). Defined weak, so that the unit tests'
// support library can answer for test binaries, whose plug-ins lie in
// working folders of their own; the shipped library has no knob.
bool searchWorkingFolder();

// The descriptor checks alone, for a file this process has just written
// itself (an embedded image): empty when fd may be loaded, else the reason.
std::string descriptorRefusal(int fd);

// The path through which the dynamic loader opens fd. The loader knows
// objects by that name, so fd must stay open as long as the object is loaded,
// or a later plug-in opened under the same number would be taken for it.
std::string descriptorPath(int fd);

}  // namespace gui::detail
