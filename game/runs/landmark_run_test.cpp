#include "game/runs/landmark_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/node_3d.h"
#include "game/threats/landmarks.h"

namespace game {
namespace {

// The landmark run's "a new run puts every find back" looks at the finds themselves: a find left
// claimed or with its glint hidden (what a reset that did nothing leaves) fails it; the landmarks'
// own reset makes it pass again.
TEST(LandmarkRunFinds, ANewRunMustPutEveryFindBack) {
    Landmarks lm;
    std::vector<std::unique_ptr<engine::Node3D>> finds;
    for (std::string_view id : Landmarks::ORDER) {
        auto find = std::make_unique<engine::Node3D>(std::string(id));
        find->set_meta("landmark", std::string(id));
        find->set_meta("claimed", false);
        find->add_child(std::make_unique<engine::Node3D>("Glint"));
        lm.nodes[std::string(id)] = find.get();
        finds.push_back(std::move(find));
    }
    std::string detail;
    EXPECT_TRUE(LandmarkRun::all_finds_back(lm, &detail)) << detail;

    // Claimed in the last run and never put back.
    finds[1]->set_meta("claimed", true);
    dynamic_cast<engine::Node3D*>(finds[3]->find_child("Glint", false))->hide();
    EXPECT_FALSE(LandmarkRun::all_finds_back(lm, &detail));
    EXPECT_EQ(detail, "moai claimed, tower without its glint");

    lm.reset();
    EXPECT_TRUE(LandmarkRun::all_finds_back(lm, &detail)) << detail;

    // A find missing from the world fails it too.
    lm.nodes.erase("henge");
    EXPECT_FALSE(LandmarkRun::all_finds_back(lm, &detail));
    EXPECT_EQ(detail, "henge missing");
}

}  // namespace
}  // namespace game
