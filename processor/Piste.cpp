/*
 * Hands out the track name by value, read under its lock.
 */
#include "PluginProcessor.h"

juce::String CorvelleProcessor::pisteCourante() const
{
    const std::scoped_lock verrouille (verrouPiste);
    return nomPisteHote;
}
