#pragma once
// Whether the language changed since a screen last filled its texts: the locale, or the
// pseudo-translation switched on or off. A screen that composes texts in code (formats, counts)
// keeps one and fills them again when it says so; texts a label holds as keys follow by themselves.
#include <string>

namespace game {

class LanguageWatch {
public:
    // True once after each change, and on the first call. No allocation while nothing changed.
    bool changed();

private:
    std::string _locale;
    bool _pseudo = false;
    bool _seen = false;
};

}  // namespace game
