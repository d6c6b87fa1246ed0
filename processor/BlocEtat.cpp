/*
 * Unwraps a saved-state block in order, magic number, length, then XML, and hands the parsed root
 * to the caller, who owns it. Each failure leaves through refus, which records the reason if one
 * was asked for.
 */
#include "BlocEtat.h"

#include "LectureXml.h"

#include <algorithm>
#include <string_view>

namespace corvelle::etat
{
std::unique_ptr<juce::XmlElement> lireBloc (const void* data, std::size_t taille, juce::String* raison)
{
    auto refus = [raison] (const juce::String& pourquoi) -> std::unique_ptr<juce::XmlElement>
    {
        if (raison != nullptr)
            *raison = pourquoi;
        return nullptr;
    };
    if (data == nullptr || taille <= 8)
        return refus ("it is too short (" + juce::String ((juce::int64)taille) + " bytes)");
    if (juce::ByteOrder::littleEndianInt (data) != MAGIE)
        return refus ("it does not start with the state block's magic number");
    // Read as signed, so a field of 0x80000000 or more turns negative and is refused below.
    const auto longueur = (juce::int32)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (longueur <= 0)
        return refus ("its length field is zero or negative");

    // Only the bytes present count when the length says more; the text ends at
    // its zero byte.
    const auto* texte = static_cast<const char*> (data) + 8;
    // A block of 108 bytes announcing 500 gives n = 100, as the 8 header bytes are not text.
    const auto n = std::min ((std::size_t)longueur, taille - 8);
    const std::string_view vue (texte, (std::size_t) (std::find (texte, texte + n, '\0') - texte));

    juce::String pourquoi;
    auto xml = xml::lire (vue, &pourquoi);
    if (xml == nullptr)
        return refus ("its content is not XML the plug-in accepts (" + pourquoi + ")");
    // Clears a reason left by an earlier call.
    if (raison != nullptr)
        *raison = {};
    return xml;
}
} // namespace corvelle::etat
