#pragma once
// The player's state as the page reads it: one JSON object, so that the
// page's controls need a single call to draw themselves.
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/common/player_control.h"

namespace amber::session {

// {"now":ms,"length":ms,"step":n,"stepName":"...","paused":b,"muted":b,
//  "seekable":b,"spaceGoesToPc":b,"seed":N,"ended":b,
//  "marks":[{"step":n,"name":"...","at":ms,"exact":b},...]}
std::string PlayerStateJson(const host::PlayerTimeline& timeline, long long seed, bool ended);

// A JSON string literal of `text`, quotes included. The text is the host's
// (UTF-8: option values, refusals) and passes as it is; the trace's
// machine::JsonString escapes bytes above ASCII instead, as they are the PC's
// code page there.
std::string JsonString(std::string_view text);
// A JSON array of string literals.
std::string JsonStrings(const std::vector<std::string>& texts);

}  // namespace amber::session
