// Editing a UTF-8 value with a cursor (a byte offset that always sits on a
// character boundary). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>

namespace konsel {

void insertChar(std::string& s, std::size_t& cursor, char32_t c);
// Each returns whether the value changed (or, for moves, the cursor moved).
bool eraseBefore(std::string& s, std::size_t& cursor);
bool eraseAt(std::string& s, std::size_t& cursor);
bool moveLeft(const std::string& s, std::size_t& cursor);
bool moveRight(const std::string& s, std::size_t& cursor);
// Home and End of the cursor's line.
void lineStart(const std::string& s, std::size_t& cursor);
void lineEnd(const std::string& s, std::size_t& cursor);
// To the same column of the line above / below; false on the first / last line.
bool lineUp(const std::string& s, std::size_t& cursor);
bool lineDown(const std::string& s, std::size_t& cursor);

}  // namespace konsel
