/*
 * Advances the current clip and, during a cross-fade, the previous one, then samples their tracks
 * and writes the values to bones, nodes and blend shape weights. Names lead through _clips to
 * shared clips, while _targets remembers, per clip and track index, which node and which bone or
 * shape a track drives. Without a fade _apply writes each sample directly; in a fade it first
 * pairs the samples of both clips by target in _mix. The tree calls advance through a hook held
 * from attach to detach; elsewhere the caller does.
 */
#include "engine/anim/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"

namespace engine {

namespace {

Vector4 _quat4(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
// Normalizing lets keys that are not quite unit length still act as rotations. The all-zero sample
// of a track without keys becomes the identity, which is what glm returns for a quaternion of
// length zero.
Quaternion _quat(const Vector4& v) { return glm::normalize(Quaternion(v.w, v.x, v.y, v.z)); }

Vector4 _blend(TrackType type, const Vector4& a, const Vector4& b, float t) {
    if (type == TrackType::Rotation) return _quat4(slerp(_quat(a), _quat(b), t));
    return a + (b - a) * t;
}

}  // namespace

void AnimationPlayer::add_animation(const std::string& name, std::shared_ptr<Animation> clip) {
    // Nothing else adds to _clips, so each stored clip is non-null.
    if (name.empty() || !clip) return;
    std::shared_ptr<Animation>& slot = _clips[name];
    if (slot && slot != clip) _targets.erase(slot.get());  // a later clip could reuse the address
    slot = std::move(clip);
}

void AnimationPlayer::remove_animation(const std::string& name) {
    auto it = _clips.find(name);
    if (it == _clips.end()) return;
    _targets.erase(it->second.get());
    if (_current.name == name) stop();
    // If only the fading-out clip is removed, the fade ends here and the current clip counts fully
    // from the next write.
    if (_previous.name == name) _previous = {};
    _clips.erase(it);
}

std::shared_ptr<Animation> AnimationPlayer::get_animation(const std::string& name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> out;
    out.reserve(_clips.size());
    for (const auto& [name, clip] : _clips) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

void AnimationPlayer::set_animation_loop(const std::string& name, bool loop) {
    if (auto clip = get_animation(name)) clip->loop = loop;
}

void AnimationPlayer::play(const std::string& name, double blend) {
    // A one-shot that reached its end has _playing false, so playing it again goes on to _start
    // and restarts it from 0. For a clip still playing, the blend argument has no effect.
    if (_current.clip && _current.name == name && _playing) {
        _paused = false;
        return;
    }
    _start(name, 0.0, blend);
}

void AnimationPlayer::play_from(const std::string& name, double position, double blend) {
    _start(name, position, blend);
}

void AnimationPlayer::_start(const std::string& name, double position, double blend) {
    std::shared_ptr<Animation> clip = get_animation(name);
    if (!clip) {
        log_once("anim.unknown." + name, "AnimationPlayer: no clip named '" + name + "'");
        return;
    }
    if (blend < 0.0) blend = default_blend_time;
    // Restarting the same name never fades. Starting a third clip during a fade drops the oldest:
    // going from idle to run and then to walk, run becomes the previous clip and the fade time
    // restarts at 0.
    if (blend > 0.0 && _current.clip && _current.name != name) {
        _previous = _current;
        _fade_length = blend;
        _fade_elapsed = 0.0;
    } else {
        _previous = {};
        _fade_length = 0.0;
    }
    _current.name = name;
    _current.clip = std::move(clip);
    // A NaN would pass through clamp unchanged, so non-finite positions become 0 first. The length
    // is read from _current.clip because the local pointer has just been moved from.
    _current.position = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, double(_current.clip->length));
    _playing = true;
    _paused = false;
}

void AnimationPlayer::seek(double position, bool update) {
    if (!_current.clip) return;
    _current.position = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, double(_current.clip->length));
    // This writes the pose at once, even while paused, and leaves the playing and paused flags as
    // they are.
    if (update && active) _apply();
}

void AnimationPlayer::stop() {
    _current = {};
    _previous = {};
    _fade_length = 0.0;
    _playing = false;
    _paused = false;
}

double AnimationPlayer::get_blend_weight() const {
    if (!_previous.clip || _fade_length <= 0.0) return 1.0;
    return std::clamp(_fade_elapsed / _fade_length, 0.0, 1.0);
}

bool AnimationPlayer::_step(Playback& p, double delta) {
    const double len = p.clip->length;
    p.position += delta;
    // With a length of 1, position 1.25 wraps to 0.25, and with a negative speed -0.25 wraps to
    // 0.75, since fmod keeps the sign. A looping clip of length 0 skips this branch, avoiding fmod
    // by zero, and is treated as a one-shot.
    if (p.clip->loop && len > 0.0) {
        p.position = std::fmod(p.position, len);
        if (p.position < 0.0) p.position += len;
        return false;
    }
    if (p.position >= len) {
        p.position = len;
        return true;
    }
    if (p.position < 0.0) p.position = 0.0;
    return false;
}

void AnimationPlayer::advance(double delta) {
    if (!active || !_current.clip || !_playing || _paused) return;
    // A bad delta becomes 0 rather than an early return, so the pose is still written for the
    // current position.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    const double step = delta * double(speed_scale);
    const bool ended = _step(_current, step);
    if (_previous.clip) {
        // The result is ignored: a previous clip that reaches its end during the fade holds its
        // last pose and emits no signal.
        _step(_previous, step);
        // Fade time uses the unscaled delta. At speed 2, a delta of 0.25 moves the clips by 0.5 s
        // but a 0.5 s fade only to weight 0.5.
        _fade_elapsed += delta;
    }
    _apply();
    // Dropped only after _apply, so the last fade frame is written at weight 1. That frame brings
    // values keyed only by the old clip fully to their rest; the direct path would no longer touch
    // them.
    if (_previous.clip && _fade_elapsed >= _fade_length) _previous = {};
    if (ended) {
        // The flag is cleared before the signal, so a handler that starts another clip does not
        // have its new state overwritten here.
        _playing = false;
        animation_finished.emit(_current.name);
    }
}

std::vector<AnimationPlayer::Target>& AnimationPlayer::_targets_of(const Animation& clip) {
    std::vector<Target>& list = _targets[&clip];
    // A track count that differs from the cached one discards all entries, keeping one target per
    // track index.
    if (list.size() != clip.tracks.size()) list.assign(clip.tracks.size(), Target{});
    return list;
}

// Fills in the cached target and tells whether the track can be written now. A false result only
// skips the track for this frame, so a node or mesh that appears later is picked up then.
bool AnimationPlayer::_resolve(Target& t, const AnimationTrack& track) {
    Node* node = t.node.get();
    if (!node) {
        Node* root = get_node(root_node);
        if (!root) return false;
        node = track.path.empty() || track.path == "." ? root : root->get_node(track.path);
        if (!node) return false;
        t.node = node;
        t.generation = 0;
    }
    if (track.type == TrackType::BlendShape) {
        auto* m = dynamic_cast<MeshInstance3D*>(node);
        if (!m || !m->mesh) return false;
        // The shape is looked up again whenever the node's mesh changes (a model swap).
        const uint32_t key = uint32_t(m->mesh->rid());
        if (t.generation != key) {
            // A missing name is cached as a negative index too, so it is not searched again until
            // the mesh changes.
            t.index = m->find_blend_shape_by_name(track.sub);
            t.generation = key;
        }
        return t.index >= 0;
    }
    if (track.sub.empty()) {
        // Index -1 sends _write and _rest_value to the node's own transform, even when the node is
        // a skeleton.
        t.index = -1;
        return dynamic_cast<Node3D*>(node) != nullptr;
    }
    auto* skel = dynamic_cast<Skeleton3D*>(node);
    if (!skel) return false;
    // Bone indices are looked up by name again only when the skeleton's generation differs from
    // the cached one.
    if (t.generation != skel->get_generation()) {
        t.index = skel->find_bone(track.sub);
        t.generation = skel->get_generation();
    }
    return t.index >= 0;
}

Vector4 AnimationPlayer::_rest_value(const Mix& m) const {
    Node* node = m.target->node.get();
    if (m.type == TrackType::BlendShape) return Vector4(0.0f);
    Vector3 p(0.0f), s(1.0f);
    Quaternion q(1.0f, 0.0f, 0.0f, 0.0f);
    if (auto* skel = dynamic_cast<Skeleton3D*>(node); skel && m.target->index >= 0) {
        decompose_transform(skel->get_bone_rest(m.target->index), p, q, s);
    } else if (auto* n3 = dynamic_cast<Node3D*>(node)) {
        p = n3->get_position();
        q = n3->get_quaternion();
        s = n3->get_scale();
    }
    switch (m.type) {
        case TrackType::Position: return Vector4(p, 0.0f);
        case TrackType::Rotation: return _quat4(q);
        case TrackType::Scale: return Vector4(s, 0.0f);
        case TrackType::BlendShape: break;
    }
    return Vector4(0.0f);
}

void AnimationPlayer::_write(const Mix& m, const Vector4& v) {
    Node* node = m.target->node.get();
    const int index = m.target->index;
    if (m.type == TrackType::BlendShape) {
        if (auto* m = dynamic_cast<MeshInstance3D*>(node)) m->set_blend_shape_value(index, v.x);
        return;
    }
    if (auto* skel = dynamic_cast<Skeleton3D*>(node); skel && index >= 0) {
        switch (m.type) {
            case TrackType::Position: skel->set_bone_pose_position(index, Vector3(v)); break;
            case TrackType::Rotation: skel->set_bone_pose_rotation(index, _quat(v)); break;
            case TrackType::Scale: skel->set_bone_pose_scale(index, Vector3(v)); break;
            case TrackType::BlendShape: break;
        }
        return;
    }
    if (auto* n3 = dynamic_cast<Node3D*>(node)) {
        switch (m.type) {
            case TrackType::Position: n3->set_position(Vector3(v)); break;
            case TrackType::Rotation: n3->set_quaternion(_quat(v)); break;
            case TrackType::Scale: n3->set_scale(Vector3(v)); break;
            case TrackType::BlendShape: break;
        }
    }
}

void AnimationPlayer::_apply() {
    const bool fading = _previous.clip && _fade_length > 0.0;
    if (!fading) {  // one clip: every value goes straight to its target
        std::vector<Target>& targets = _targets_of(*_current.clip);
        for (size_t i = 0; i < _current.clip->tracks.size(); ++i) {
            const AnimationTrack& track = _current.clip->tracks[i];
            if (!_resolve(targets[i], track)) continue;
            Mix m;
            m.target = &targets[i];
            m.type = track.type;
            _write(m, track.sample(float(_current.position)));
        }
        return;
    }
    // Entries are matched by type, index and node, not by track number, because the two clips may
    // order their tracks differently or key different targets.
    _mix.clear();  // keeps its capacity from frame to frame
    auto gather = [this](const Playback& p, bool into_to) {
        std::vector<Target>& targets = _targets_of(*p.clip);
        for (size_t i = 0; i < p.clip->tracks.size(); ++i) {
            const AnimationTrack& track = p.clip->tracks[i];
            Target& t = targets[i];
            if (!_resolve(t, track)) continue;
            const Vector4 v = track.sample(float(p.position));
            const ObjectId id = t.node.id();
            Mix* m = nullptr;
            for (Mix& e : _mix) {
                if (e.type == track.type && e.target->index == t.index && e.target->node.id() == id) {
                    m = &e;
                    break;
                }
            }
            if (!m) {
                m = &_mix.emplace_back();
                // The pointer stays valid while the second clip is gathered: inserting into an
                // unordered_map does not move its elements, and each target list gets its size
                // before pointers into it are taken.
                m->target = &t;
                m->type = track.type;
            }
            (into_to ? m->to : m->from) = v;
            (into_to ? m->has_to : m->has_from) = true;
        }
    };
    gather(_previous, false);
    gather(_current, true);
    const float w = float(get_blend_weight());
    for (const Mix& m : _mix) {
        const Vector4 from = m.has_from ? m.from : _rest_value(m);
        const Vector4 to = m.has_to ? m.to : _rest_value(m);
        _write(m, _blend(m.type, from, to, w));
    }
}

void AnimationPlayer::_on_tree_attach() {
    Node::_on_tree_attach();
    _hook = get_tree()->add_animation_hook(
        [this](double delta) {
            if (can_process()) advance(delta);
        },
        this);
}

void AnimationPlayer::_on_tree_detach() {
    // The hook's lambda captures this, so it must be gone before the player can be destroyed or
    // moved to another tree.
    if (_hook) get_tree()->remove_hook(_hook);
    _hook = 0;
    Node::_on_tree_detach();
}

}  // namespace engine
