/*
 * Tests the map with taps that enter the game as input events, so a control lying over the map
 * would catch them as it would a real one. _update opens the map, then taps a point in one step
 * and checks the result in the next, 0.3 s later, which gives the event time to be handled. _win
 * turns points of the map into window points for _tap, and tap_at keeps the first of them, so the
 * reports can name what lies under it.
 */
#include "game/runs/map_run.h"

#include "engine/core/input_event.h"
#include "engine/core/os.h"
#include "engine/ui/canvas_layer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/frame/main_node.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

const char* filter_name(engine::MouseFilter f) {
    switch (f) {
        case engine::MouseFilter::Stop: return "stop";
        case engine::MouseFilter::Pass: return "pass";
        case engine::MouseFilter::Ignore: return "ignore";
    }
    // Reached only by a value outside the three named ones.
    return "?";
}

std::string rect_text(const engine::Rect2& r) {
    return fmt("[%.0f, %.0f, %.0f x %.0f]", double(r.position.x), double(r.position.y), double(r.size.x), double(r.size.y));
}

// The canvas layer a control is drawn on (0 when none).
int layer_of(const engine::Node* n) {
    // Climbs from the node itself through its parents, so the nearest enclosing layer wins; a null
    // node gives 0 as well.
    for (; n; n = n->get_parent())
        if (const auto* l = dynamic_cast<const engine::CanvasLayer*>(n)) return l->layer;
    return 0;
}

}  // namespace

// Opening the map pauses the tree, and without this the run would stop there and never send its
// first tap.
void MapTapRun::_start() { exempt_from_pausing(); }

// With the map's corner at (20, 10), no scaling of its own and a content scale of 2, the local
// point (100, 50) becomes (240, 120). Without a map the point comes back unchanged, and without a
// Gui the scale is 1.
engine::Vector2 MapTapRun::_win(engine::Vector2 local) const {
    const MapView* map = main && main->hud ? main->hud->map_view : nullptr;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    if (!map) return local;
    return map->get_global_transform().xform(local) * (gui ? gui->get_content_scale() : 1.0f);
}

void MapTapRun::_tap(engine::Vector2 at) {
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    const bool touch = engine::OS::env_nonempty("TOUCH");
    // Press and release follow each other in the same frame at the same point. For touch both are
    // TouchPress events, told apart only by pressed.
    for (const bool pressed : {true, false}) {
        engine::InputEvent e;
        e.type = touch ? engine::InputType::TouchPress : engine::InputType::MouseButton;
        if (!touch) e.button = engine::MouseButton::Left;
        e.pressed = pressed;
        e.position = at;
        tree->push_input(e);
    }
}

// Only prints, and only with MAPDBG set; the event itself is left as it is. The first control in
// the list is the one named.
void MapTapRun::_input(const engine::InputEvent& e) {
    if (!engine::OS::env_nonempty("MAPDBG")) return;
    engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const std::vector<engine::Control*> under = gui ? gui->get_controls_at(e.position) : std::vector<engine::Control*>{};
    say(fmt("TEST type %d pressed %d at (%.0f, %.0f) handled-by? %s", int(e.type), int(e.pressed), double(e.position.x),
            double(e.position.y), under.empty() ? "none" : under.front()->get_path().c_str()));
}

// Runs after tap_at is set and before the tap is sent, and relies on _update having found the map.
void MapTapRun::_diagnose() {
    MapView* map = main->hud->map_view;
    engine::SceneTree* tree = get_tree();
    engine::Gui* gui = tree ? tree->get_service<engine::Gui>() : nullptr;
    const engine::Node* parent = map->get_parent();
    const engine::Node* grand = parent ? parent->get_parent() : nullptr;
    say("map rect " + rect_text(map->rect) + fmt(" vis %d", int(map->is_visible_in_tree())) + " grect " +
        rect_text(map->get_global_rect()) + " vp " + rect_text(gui ? gui->get_visible_rect() : engine::Rect2()) +
        fmt(" paused %d canproc %d", int(tree && tree->is_paused()), int(map->can_process())) + " parent " +
        (parent ? parent->get_name() : std::string("none")) + " " + (grand ? grand->get_name() : std::string("none")));
    // Lets the tap meet a running tree, to tell whether the pause is what keeps it from arriving.
    if (engine::OS::env_nonempty("NOPAUSE") && tree) tree->set_paused(false);
    if (gui) {
        for (engine::Control* c : gui->get_controls_at(tap_at))
            say("BLOCKER? " + c->get_path() + " filter " + filter_name(c->mouse_filter) + fmt(" layer %d", layer_of(c)));
    }
}

void MapTapRun::_update(double /*delta*/) {
    MapView* map = main && main->hud ? main->hud->map_view : nullptr;
    engine::SceneTree* tree = get_tree();
    if (!map || !tree) {
        _missing("tapping the map sets a waypoint", "the HUD's map");
        _close();
        return;
    }
    switch (step) {
        case 0:
            // The loading screen has to be gone as well, since it could lie over the map and take
            // the taps.
            if (step_t < 0.5 || (tree->get_root() && tree->get_root()->find_child("Loader", false))) return;
            toggle_map(*main);
            _next();
            return;
        case 1:
            if (step_t < 0.3) return;
            // The offset from the centre is in the map's own units; _win scales it along with the
            // rest.
            tap_at = _win(map->rect.center() + engine::Vector2(40.0f, 60.0f));
            _diagnose();
            _tap(tap_at);
            _next();
            return;
        case 2: {
            if (step_t < 0.3) return;
            _check("tapping the map sets a waypoint", main->waypoint_set, vec_text(main->waypoint, 0.1));
            engine::Gui* gui = tree->get_service<engine::Gui>();
            const std::vector<engine::Control*> under = gui ? gui->get_controls_at(tap_at) : std::vector<engine::Control*>{};
            say(std::string("LISTENING mouse filter ") + filter_name(map->mouse_filter) + " gui hovered " +
                (under.empty() ? std::string("none") : under.front()->get_path()));
            if (map->tags.empty()) {
                _missing("tapping a tag puts the waypoint on it", "map tag");
                // With no tag to tap, step 3 is entered by hand and the mark makes it leave out
                // the name check. The X is still tapped, so closing is tested either way.
                step = 3;
                step_t = 0.0;
                mark["no_tag"] = 1;
                return;
            }
            // Two conversions: to_screen brings the tag's place into the map's space, and _win
            // brings that into window pixels.
            _tap(_win(map->to_screen(map->tags.front().pos)));
            _next();
            return;
        }
        case 3:
            if (step_t < 0.3) return;
            if (!mark.count("no_tag"))
                _check("tapping a tag puts the waypoint on it", main->waypoint_name == map->tags.front().name,
                       main->waypoint_name);
            _tap(_win(map->close_rect().center()));
            _next();
            return;
        case 4:
            if (step_t < 0.3) return;
            // Both have to hold, because a closed map over a tree still paused would leave the
            // game standing.
            _check("X closes the map", !map->is_visible_in_tree() && !tree->is_paused());
            _close();
            return;
        default:
            _close();
    }
}

}  // namespace game
