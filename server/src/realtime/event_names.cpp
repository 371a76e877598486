/*
 * Answers three yes-or-no questions about an event name by looking it up in fixed sets. The sets
 * overlap: "vfx" is both a spectator and a member event, "state" both a game master's and a
 * spectator's, so one answer does not settle another.
 */
#include "realtime/event_names.hpp"

#include <set>
#include <string>

#include "util/text.hpp"

namespace tb {

namespace {
// In lower case: looked up by the lowered name.
const std::set<std::string, std::less<>> GM_ONLY = {"state", "statefor", "delta", "refetch", "members", "cam", "chatclear"};
const std::set<std::string, std::less<>> SPECTATOR_EVENTS = {"state", "delta", "refetch", "cam",    "chatclear",
                                                             "vfx",   "ping",  "mv",      "chatdel"};
const std::set<std::string, std::less<>> MEMBER_EVENTS = {"hello", "mine",    "mv",     "door",   "stow",
                                                          "place", "init",    "chatdel", "vfx",   "vfxadd",
                                                          "vfxdel", "ping",   "journal"};
}  // namespace

bool is_gm_only_event(std::string_view event) { return GM_ONLY.count(to_lower(event)) > 0; }

bool is_spectator_event(std::string_view event) { return SPECTATOR_EVENTS.count(to_lower(event)) > 0; }

// Not lowered, unlike the two above: "ping" is found and "PING" is not.
bool is_member_event(std::string_view event) { return MEMBER_EVENTS.count(event) > 0; }

}  // namespace tb
