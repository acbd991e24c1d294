#pragma once
#include <optional>

namespace amber::session {

// The machine's time of day at power-on, in seconds after midnight, for every
// run of one player: the seed's (taken modulo a day) when there is one, else
// the host's clock read now, in whole seconds, so that each seek and replay
// of this player, and a link to a moment of it, repeat the same run.
double FixedTimeOfDay(std::optional<long long> seed);

// The same as a seed: what a link to this player carries as seed=N.
long long SeedOfTimeOfDay(double seconds);

}  // namespace amber::session
