/*
 * Maps result words to display colours and merges three check results into one conclusion, by
 * exact comparison and without any stored state.
 */
#include "evaluation/ResultWords.h"

namespace Dorvo {

ResultColourPair resultColourPair(const QString &word, Rgb neutral)
{
    if (word == kResultOK)
        return {kResultGreen, kWhite};
    if (word == kResultNG)
        return {kResultRed, kWhite};
    if (word == kResultWarning)
        return {kResultAmber, kBlack};
    return {neutral, neutral};
}

Rgb resultColour(const QString &word, Rgb buttonFace)
{
    if (word == kResultOK)
        return kResultGreen;
    if (word == kResultNG)
        return kResultRed;
    if (word == kResultWarning)
        return kResultAmber;
    return buttonFace;
}

// NG is tested first, so one failure decides even beside empty results. "OK", "OK" and "WARNING"
// give the empty text, as WARNING counts as neither.
QString conclusionOf(const QString &pullout, const QString &creep, const QString &elongation)
{
    if (pullout == kResultNG || creep == kResultNG || elongation == kResultNG)
        return kResultNG;
    if (pullout == kResultOK && creep == kResultOK && elongation == kResultOK)
        return kResultOK;
    return QString();
}

} // namespace Dorvo
