/*
 * Holds the language state seen at the last call, so separate watchers each report a change once,
 * whichever asks first.
 */
#include "game/ui/language_watch.h"

#include "engine/ui/translation.h"

namespace game {

bool LanguageWatch::changed() {
    const std::string& locale = engine::TranslationServer::get_locale();
    const bool pseudo = engine::TranslationServer::is_pseudolocalization();
    if (_seen && locale == _locale && pseudo == _pseudo) return false;
    _seen = true;
    _locale = locale;
    _pseudo = pseudo;
    return true;
}

}  // namespace game
