// The control commands: one line in, one line out.
//
//   event ID        user event with no value on widget ID (known or not)
//   set ID VALUE    user event with VALUE in the field ID's kind takes:
//                   true/false for a Checkbox, an integer for a Slider or
//                   Spinner, text otherwise (the rest of the line, possibly
//                   empty; \n is a newline, \\ a backslash, any other
//                   backslash is an error)
//   quit            the user quits
//   debug           the user asks for the debug window
//   find NAME       JSON array of the ids named NAME (rest of the line)
//   dump            JSON array of the mirror's nodes in tree order
//
// Answers are "ok", "error <reason>" or a JSON value. Event commands answer
// "ok" once the event queue has accepted the record.
#pragma once

#include <string>
#include <string_view>

#include "gui/toolkit/entry.hpp"
#include "mirror.hpp"

namespace nocui {

class Commands {
public:
    // guiChan may be null: event commands then answer an error.
    Commands(SharedMirror& shared, gui::ActionQueue* guiChan) : shared_(shared), guiChan_(guiChan) {}

    // Any thread; blocks in the event send, holding no lock.
    std::string handle(std::string_view line);

private:
    std::string event(std::string_view args);
    std::string set(std::string_view args);
    std::string plain(gui::ActionType type);
    std::string find(std::string_view name);
    std::string dump();
    std::string send(gui::Action event);

    SharedMirror& shared_;
    gui::ActionQueue* const guiChan_;
};

}  // namespace nocui
