/*
 * Watches the system's light/dark setting: Suivi subscribes to the desktop for its whole lifetime,
 * and each notification makes it read the appearance again and pass on only a real change.
 */
#include "Theme.h"

#if JUCE_MAC
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace tormise::theme
{
Suivi::Suivi (std::function<void (bool)> r)
    : rappel (std::move (r))
    , sombre (juce::Desktop::getInstance().isDarkModeActive())
{
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

Suivi::~Suivi()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void Suivi::darkModeSettingChanged()
{
    const bool b = apparenceSombre();
    if (b == sombre)
        return;
    // Stored before the call, so a callback that reads sombre finds the new state.
    sombre = b;
    if (rappel)
        rappel (b);
}

bool apparenceSombre()
{
#if JUCE_MAC
    // The standard user defaults; a missing value (the light appearance) reads as light.
    bool sombre = false;
    if (auto valeur = CFPreferencesCopyAppValue (CFSTR ("AppleInterfaceStyle"), kCFPreferencesCurrentApplication))
    {
        sombre = CFGetTypeID (valeur) == CFStringGetTypeID() &&
                 CFStringCompare ((CFStringRef)valeur, CFSTR ("Dark"), 0) == kCFCompareEqualTo;
        // A Copy function hands over ownership, so the value is released here.
        CFRelease (valeur);
    }
    return sombre;
#else
    return juce::Desktop::getInstance().isDarkModeActive();
#endif
}
} // namespace tormise::theme
