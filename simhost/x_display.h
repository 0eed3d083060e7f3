// The X display the effect's engine starts on, asked after by the host
// before the engine starts: the effect's own words for a missing one say
// only that its engine failed.
#pragma once

namespace simhost {

// The host's own connection to the display DISPLAY names, held while the
// effect's engine starts. Without one, says why on standard error, as
// "simhost: ...": DISPLAY unset, or the display it names that cannot be
// opened. Held until the engine has its own connection: an X server resets
// when its last client goes, and a connection made during the reset fails.
class DisplayProbe {
public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

private:
    void* display_ = nullptr;  // Xlib's Display, kept out of this header
};

}  // namespace simhost
