/*
 * Lights a torch from the bag, keeps it with the survivor and removes it when it burns out, goes
 * under water or the survivor dies. An attachment on the right hand owns a holder carrying stick,
 * flame and light. The holder lives in world space, so something must move it every frame: the
 * update here, or the survivor's hand grip. `torch_left` above zero means a torch is burning, and
 * both lighting and updating test it first.
 */
#include "game/scavenge/torch.h"

#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/ui/translation.h"
#include "game/city/mesh_kit.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/camp_pieces.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr float HOLDER_UP = 0.1f;  // m above the attachment when the main node places the holder

void toast(Main& m, const std::string& text) {
    if (m.hud) m.hud->toast(text);
}

double burn_time() {
    const ItemDef* def = Items::find("torch");
    // A missing item or one without a positive duration burns for 90 s.
    return def && def->dur > 0 ? double(def->dur) : 90.0;
}

engine::Node3D* holder_of(engine::Node3D* attachment) {
    return attachment ? dynamic_cast<engine::Node3D*>(attachment->find_child("Torch", false)) : nullptr;
}

void place_holder(Main& m) {
    engine::Node3D* ba = m.torch_node.get();
    engine::Node3D* holder = holder_of(ba);
    if (!ba || !holder) return;
    const Player* p = m.player;
    if (p && p->hand_grip && (p->state == Player::LAND || p->state == Player::WADE)) return;  // the survivor holds it
    // Starts from the holder's current transform and replaces the origin alone, so its rotation
    // and scale are kept.
    engine::Transform3D t = holder->get_global_transform();
    t.origin = ba->get_global_position() + engine::Vector3(0.0f, HOLDER_UP, 0.0f);
    holder->set_global_transform(t);
}

}  // namespace

engine::Node3D* torch_holder(Main& m) { return holder_of(m.torch_node.get()); }

void light_torch(Main& m) {
    const bool under = m.player && m.player->head_under;
    if (m.torch_left > 0.0 || under) {
        toast(m, engine::tr(under ? engine::tr_noop("Can't light it here") : engine::tr_noop("Your torch is already lit")));
        return;
    }
    // The torch is taken from the bag before anything is built; if none can be removed, nothing
    // changes.
    if (!m.survival || !m.survival->remove("torch", 1)) return;
    m.torch_left = burn_time();

    // The attachment follows the right hand; the holder under it is placed in world space on its own.
    auto ba = std::make_unique<engine::BoneAttachment3D>("TorchHand", m.player ? m.player->bone_name("R Hand") : std::string());
    ba->set_meta("holder", true);
    engine::Node* host = m.player ? (m.player->skel ? static_cast<engine::Node*>(m.player->skel) : m.player)
                                  : static_cast<engine::Node*>(&m);
    engine::Node3D* attach = host->add_child(std::move(ba));
    if (!m.player || !m.player->skel) attach->set_position({0.25f, 1.2f, 0.3f});  // no skeleton: beside the chest
    auto h = std::make_unique<engine::Node3D>("Torch");
    // Top level cuts the holder loose from the attachment's transform, so the stick doesn't turn
    // with the hand bone, while freeing the attachment still frees it.
    h->set_top_level(true);
    h->set_physics_interpolation(false);
    h->set_meta("ba", attach->get_instance_id());
    engine::Node3D* holder = attach->add_child(std::move(h));
    // Centred 0.3 below the holder, the 0.6 m stick ends at the holder's origin, where the head
    // and flame sit.
    engine::MeshInstance3D* stick = cyl(m, 0.025f, 0.6f, {0.0f, -0.3f, 0.0f}, held_wood(m), false, holder, 6);
    stick->set_name("Stick");
    cyl(m, 0.036f, 0.12f, {0.0f, 0.0f, 0.0f}, _flat(m, engine::Color(0.08f, 0.06f, 0.05f, 1.0f), 0.95f), false, holder, 8)
        ->set_name("Head");
    _fire_fx(m, {0.0f, 0.02f, 0.0f}, holder, 0.38f);
    auto light = std::make_unique<engine::OmniLight3D>("TorchLight");
    light->color = engine::Color(1.0f, 0.6f, 0.3f, 1.0f);
    light->energy = 1.6f;
    light->range = 7.0f;
    light->set_position({0.0f, 0.35f, 0.0f});
    holder->add_child(std::move(light));
    // Sets the first position now; until the next update the torch would otherwise show away from
    // the hand.
    holder->set_global_position(attach->get_global_position() + engine::Vector3(0.0f, HOLDER_UP, 0.0f));
    m.torch_node = attach;
    toast(m, engine::tr("Torch lit"));
}

void _free_torch(Main& m) {
    // Zeroing the time lets a new torch be lit at once, even while the old nodes still wait to be
    // freed.
    m.torch_left = 0.0;
    if (engine::Node3D* ba = m.torch_node.get()) ba->queue_free();
    m.torch_node = nullptr;
}

void _update_torch(Main& m, double delta) {
    if (m.torch_left <= 0.0) return;
    m.torch_left -= delta;
    place_holder(m);
    const bool under = m.player && m.player->head_under;
    const bool dead = m.survival && m.survival->dead;
    if (m.torch_left > 0.0 && !under && !dead) return;
    // Water is announced only if burn time was left; burning out and death remove the torch
    // without a message.
    if (under && m.torch_left > 0.0) toast(m, engine::tr("The water put your torch out"));
    _free_torch(m);
}

}  // namespace game
