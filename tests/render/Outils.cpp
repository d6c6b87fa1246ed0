/*
 * Builds the inputs of the render tests and reads back what the tools leave behind. A test holds
 * one DossierTemporaire for its whole run, writes a WAV into it, launches a tool from the build
 * tree with paths made by chemin, then decodes the result or takes its raw bytes. Failures to
 * write or decode are reported to the running test rather than thrown, and the folder goes when
 * the object does.
 */
#include "Outils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace corvelle::test
{
std::string chemin (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

Execution executer (const std::string& outil, const std::vector<std::string>& arguments)
{
    return lancer (std::string (CORVELLE_BINARY_DIR) + "/" + outil, arguments);
}

DossierTemporaire::DossierTemporaire()
    : dossier (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("corvelle-render-test-" + juce::String (::getpid()) + "-" +
                                  juce::String::toHexString (juce::Random().nextInt64())))
{
    // The process id and a random part keep tests run in parallel apart.
    EXPECT_TRUE (dossier.createDirectory().wasOk());
}

DossierTemporaire::~DossierTemporaire()
{
    namespace fs = std::filesystem;
    std::error_code erreur;
    // The owner's rights come back first, since a folder without write or search permission would
    // keep its entries from being removed. The error_code overloads matter here: an exception
    // leaving a destructor would end the whole test program.
    fs::permissions (chemin (dossier), fs::perms::owner_all, fs::perm_options::add, erreur);
    for (const auto& entree : fs::recursive_directory_iterator (chemin (dossier), erreur))
        fs::permissions (entree.path(), fs::perms::owner_all, fs::perm_options::add, erreur);
    fs::remove_all (chemin (dossier), erreur);
}

std::vector<std::string> DossierTemporaire::contenu() const
{
    std::vector<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator (chemin (dossier)))
        noms.push_back (entree.path().filename().string());
    std::sort (noms.begin(), noms.end());
    return noms;
}

void ecrireAudio (juce::AudioFormat& format, const juce::File& f, const juce::AudioBuffer<float>& audio, double frequence,
                  int bits)
{
    // FileOutputStream opens an existing file at its end, so an old file left in place would stay
    // in front of the new audio.
    f.deleteFile();
    auto flux = std::make_unique<juce::FileOutputStream> (f);
    ASSERT_TRUE (flux->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (
        format.createWriterFor (flux.get(), frequence, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (ecrivain, nullptr);
    // The writer owns the stream only once it exists; releasing before the null check would leak
    // it on failure.
    flux.release();
    ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

Wav lireWav (const juce::File& f)
{
    Wav w;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (f));
    // ADD_FAILURE does not stop the test: the caller gets an empty Wav, with no channels and no
    // samples.
    if (lecteur == nullptr)
    {
        ADD_FAILURE() << "unreadable " << chemin (f);
        return w;
    }
    w.frequence = lecteur->sampleRate;
    w.bits = (int)lecteur->bitsPerSample;
    w.flottant = lecteur->usesFloatingPointData;
    w.audio.setSize ((int)lecteur->numChannels, (int)lecteur->lengthInSamples);
    lecteur->read (&w.audio, 0, w.audio.getNumSamples(), 0, true, true);
    return w;
}

juce::MemoryBlock octets (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

bool memesEchantillons (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace corvelle::test
