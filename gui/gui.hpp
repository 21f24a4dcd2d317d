// Everything an application on the library includes.
#pragma once

#include "gui/debug.hpp"
#include "gui/event_loop.hpp"
#include "gui/flags.hpp"
#include "gui/log/log.hpp"
#include "gui/log/stdout.hpp"
#include "gui/node.hpp"
#include "gui/sync/fatal.hpp"
#include "gui/toolkit/mask.hpp"
