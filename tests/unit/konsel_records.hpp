// The record helpers under the names the konsel unit tests use.
#pragma once

#include "gui/toolkit/widget.hpp"
#include "tests/support/records.hpp"

namespace konsel::test {

using test_records::add;
using test_records::record;
using test_records::startTree;
using test_records::with;

}  // namespace konsel::test
