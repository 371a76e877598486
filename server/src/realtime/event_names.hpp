#pragma once
#include <string_view>

namespace tb {

// Who may send a channel event and who receives it. The client library binds events ignoring case, so a
// page acts on "STATE" as on "state": the game master's and the spectators' events are told apart
// ignoring case too.
bool is_gm_only_event(std::string_view event);
bool is_spectator_event(std::string_view event);
// The events a member publishes through the campaign-event procedure: those a player may send, by
// their exact names, so that no other name reaches the channel through it.
bool is_member_event(std::string_view event);

}  // namespace tb
