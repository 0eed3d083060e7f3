// The X display the effect's engine starts on, asked after by the host
// before the engine starts: the effect's own words for a missing one say
// only that its engine failed.
#pragma once

#include "simhost/host.h"

namespace simhost {

// The effect's global set-up, which starts its engine, with the host's own
// connection to the display DISPLAY names held meanwhile. Without one, says
// why on standard error first, as "simhost: ...": DISPLAY unset, or the
// display it names that cannot be opened. The connection is held until the
// engine has its own: an X server resets when its last client goes, and a
// connection made during the reset fails.
CallResult global_setup_on_display(Host& host);

}  // namespace simhost
