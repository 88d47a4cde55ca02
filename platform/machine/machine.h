// The emulated PC as a whole.
#pragma once

namespace machine {

// Power-on state of the chips of the mainboard (PIT, PICs) and an empty vector table. The event
// thread is started separately (clock.h); cards plug into the port bus after this.
void Reset();

}  // namespace machine
