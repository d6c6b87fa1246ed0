#pragma once

// Follows the operating system's light/dark appearance for the editor.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tormise::theme
{
// Listens to the desktop's dark-mode notification and remembers the last state
// seen; `rappel` is called with the new state whenever it changes.
class Suivi : public juce::DarkModeSettingListener
{
public:
    explicit Suivi (std::function<void (bool)> rappel);
    ~Suivi() override;

    // Reads the appearance again and, if it changed, stores it and calls `rappel`.
    void darkModeSettingChanged() override;

    std::function<void (bool)> rappel;
    bool sombre = false; // last state seen, true = dark

private:
    JUCE_DECLARE_NON_COPYABLE (Suivi)
};

// The operating system's appearance as this platform reports it: on macOS the
// user default "AppleInterfaceStyle" equal to "Dark"; elsewhere the desktop's
// own dark-mode state (on Linux, taken from the desktop theme name).
bool apparenceSombre();
} // namespace tormise::theme
