// Player texts of the run rules are English sources that double as translation keys: with a
// catalogue loaded, item names, phase names and messages come out translated.
#include <gtest/gtest.h>

#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/survival.h"

namespace game {
namespace {

constexpr const char* GERMAN = R"(msgid ""
msgstr ""
"Language: de\n"

msgid "Planks"
msgstr "Bretter"

msgid "Day"
msgstr "Tag"

msgid "Need %s"
msgstr "Brauche %s"

msgid "Your %s broke"
msgstr "%d kaputt"

msgid "Took antibiotics"
msgstr "Antibiotika genommen"

msgid "Took antibiotics: the sickness is gone"
msgstr "Antibiotika genommen: die Krankheit ist weg"
)";

class TranslatedTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TranslationServer::clear();
        ASSERT_TRUE(engine::TranslationServer::load_po_text(GERMAN, "de"));
        engine::TranslationServer::set_locale("de");
    }
    void TearDown() override { engine::TranslationServer::clear(); }
};

TEST_F(TranslatedTextsTest, NamesAndPhasesUseTheCatalogue) {
    EXPECT_EQ(Items::name_of("plank"), "Bretter");
    EXPECT_EQ(Items::lower_name_of("plank"), "bretter");
    EXPECT_EQ(Items::name_of("campfire"), "campfire");  // a recipe with no item: the id itself

    DayCycle cycle;
    cycle.start_run();
    cycle.t = DayCycle::DAY_LENGTH * 0.3;
    EXPECT_EQ(cycle.phase_name(), "Tag");
}

TEST_F(TranslatedTextsTest, FormatsAreTranslatedAndAMismatchFallsBackToEnglish) {
    Survival s;
    s.reset();
    // "Need %s" has a translation with the same placeholders.
    const RecipeDef* campfire = Items::find_recipe("campfire");
    ASSERT_NE(campfire, nullptr);
    const std::string need = s.missing_text(*campfire);
    EXPECT_EQ(need.rfind("Brauche ", 0), 0u) << need;

    // "Your %s broke" was translated with %d in place of %s: the catalogue refuses it at load,
    // and the English source is used.
    std::string said;
    s.message.connect([&said](const std::string& text) { said = text; });
    s.add("axe", 1);
    for (int i = 0; i < 1000 && said.empty(); ++i) s.wear("axe");
    EXPECT_EQ(said, "Your axe broke");
}

TEST_F(TranslatedTextsTest, MedicineMessagesAreTranslated) {
    Survival s;
    s.reset({{"medicine", 2}});
    EXPECT_EQ(s.use_slot(0), "Antibiotika genommen");
    s.sick_t = 100.0;
    EXPECT_EQ(s.use_slot(0), "Antibiotika genommen: die Krankheit ist weg");
}

}  // namespace
}  // namespace game
