// Result words and the colours in which every panel shows them.
#pragma once

#include <QString>

namespace Dorvo {

inline const QString kResultOK = QStringLiteral("OK");
inline const QString kResultNG = QStringLiteral("NG");
inline const QString kResultWarning = QStringLiteral("WARNING");

struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

inline constexpr Rgb kResultGreen{0, 153, 0};
inline constexpr Rgb kResultRed{255, 0, 0};
inline constexpr Rgb kResultAmber{255, 204, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

struct ResultColourPair {
    Rgb background;
    Rgb text;
    friend bool operator==(const ResultColourPair &, const ResultColourPair &) = default;
};

// Background and text colour of a word. Any other word, the empty one included,
// gets the neutral system colour (an inactive caption's gradient) for both, so
// its text does not show; the windows pass that colour in from their palette.
ResultColourPair resultColourPair(const QString &word, Rgb neutral);
// One colour for a word; any other word gets the system colour of button faces,
// passed in by the windows.
Rgb resultColour(const QString &word, Rgb buttonFace);

// Conclusion of the three check results: "NG" when any is "NG", "OK" when all
// three are "OK", otherwise the empty text.
QString conclusionOf(const QString &pullout, const QString &creep, const QString &elongation);

} // namespace Dorvo
