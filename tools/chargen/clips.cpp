#include "tools/chargen/clips.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/math.h"

namespace chargen {

using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float TAU = 6.2831853f;
const Vector3 X_AXIS(1, 0, 0), Z_AXIS(0, 0, 1);

float smooth(float a, float b, float x) { return engine::smoothstep(a, b, x); }
float wave(float t, float period, float phase = 0.0f) { return std::sin(TAU * (t / period + phase)); }

struct FingerJoint {
    int bone;
    Vector3 axis;
    float max;
};

// The bones the clips move, looked up once per rig.
struct Body : Limbs {
    const Rig& rig;
    std::vector<FingerJoint> fingers[2];
    float sign[2] = {1.0f, -1.0f};  // +x is the character's left

    explicit Body(const Rig& r) : Limbs(r), rig(r) {
        for (int s = 0; s < 2; ++s) _setup_fingers(s);
    }

    // Curl axes as the game's hand grip finds them: across the knuckles, palm normal toward the thumb.
    void _setup_fingers(int s) {
        const int i1 = rig.find(Role::Finger, s, 1, 0), p1 = rig.find(Role::Finger, s, 4, 0);
        const int m1 = rig.find(Role::Finger, s, 2, 0), t = rig.find(Role::Finger, s, 0, 2);
        if (i1 < 0 || p1 < 0 || m1 < 0 || hand[s] < 0) return;
        const Vector3 across = rig.rest(i1) - rig.rest(p1);
        const Vector3 fdir = rig.rest(m1) - rig.rest(hand[s]);
        Vector3 nrm = glm::normalize(glm::cross(across, fdir));
        if (glm::dot(nrm, rig.rest(t) - (rig.rest(i1) + rig.rest(p1)) * 0.5f) < 0.0f) nrm = -nrm;
        static constexpr float MAX[3] = {1.25f, 1.6f, 1.1f};
        static constexpr float THUMB_MAX[3] = {0.55f, 0.6f, 0.7f};
        for (int f = 0; f < 5; ++f)
            for (int j = 0; j < 3; ++j) {
                const int b = rig.find(Role::Finger, s, f, j);
                if (b < 0) continue;
                const Vector3 d = glm::normalize(rig.end(b) - rig.rest(b));
                Vector3 bend = nrm;
                if (f == 0) bend = glm::normalize(0.6f * nrm + 0.8f * glm::normalize(rig.rest(i1) - rig.rest(b)));
                const Vector3 axis = glm::cross(d, bend);
                if (glm::length(axis) < 1e-4f) continue;
                fingers[s].push_back({b, glm::normalize(axis), f == 0 ? THUMB_MAX[j] : MAX[j] * (f == 4 ? 1.08f : 1.0f)});
            }
    }
};

// Sets both hands' finger curl, 0 open to 1 fist.
void curl(Poser& p, const Body& b, float left, float right) {
    for (int s = 0; s < 2; ++s)
        for (const FingerJoint& fj : b.fingers[s]) p.set_local(fj.bone, turn_about(fj.axis, fj.max * (s == 0 ? left : right)));
}

// The upper body of a standing person: spine turns, the arms hanging by the sides, elbows soft.
struct Upper {
    float lean = 0.0f;   // chest forward, rad
    float twist = 0.0f;  // chest toward the left, rad
    float side = 0.0f;   // chest toward the right, rad (roll)
    float neck_pitch = 0.0f, head_pitch = 0.0f, head_yaw = 0.0f, head_roll = 0.0f;
    float arm_swing[2] = {0.0f, 0.0f};  // upper arm backward (+) / forward (-), rad
    float arm_out[2] = {0.12f, 0.12f};  // upper arm out from the body, rad
    float elbow[2] = {0.2f, 0.2f};      // forearm bend forward, rad
    float shrug = 0.0f;                  // shoulders raised (arms out a bit, chest up)
};

void pose_upper(Poser& p, const Body& b, const Upper& u) {
    p.set_local(b.spine1, body_turn(u.lean * 0.45f, u.twist * 0.5f, u.side * 0.5f));
    p.set_local(b.spine2, body_turn(u.lean * 0.55f - u.shrug * 0.05f, u.twist * 0.5f, u.side * 0.5f));
    p.set_local(b.neck, body_turn(u.neck_pitch - u.lean * 0.4f, -u.twist * 0.3f + u.head_yaw * 0.4f, -u.side * 0.4f));
    p.set_local(b.head, body_turn(u.head_pitch - u.lean * 0.3f, -u.twist * 0.2f + u.head_yaw * 0.6f,
                                  -u.side * 0.3f + u.head_roll));
    const float rest_out = b.rig.body.arm_out;
    for (int s = 0; s < 2; ++s) {
        const float x = b.sign[s];
        const Quaternion hang = turn_about(Z_AXIS, -x * (rest_out - u.arm_out[s] - u.shrug * 0.1f));
        p.set_local(b.ua[s], turn_about(X_AXIS, u.arm_swing[s]) * hang);
        p.set_local(b.fa[s], turn_about(X_AXIS, -u.elbow[s]));
        p.set_local(b.hand[s], turn_about(Z_AXIS, x * 0.1f));
    }
}

// Plants a foot: the ankle on `ankle`, the foot turned by `pitch` (heel up positive), the toes flat.
void plant_leg(Poser& p, const Body& b, int s, const Vector3& ankle, float pitch, float toe_pitch = 0.0f,
               float knee_out = 0.1f) {
    const Vector3 pole(b.sign[s] * knee_out, 0.0f, 1.0f);
    p.two_bone(b.th[s], b.ca[s], b.ft[s], ankle, pole);
    p.set_global(b.ft[s], turn_about(X_AXIS, pitch));
    p.solve();
    p.set_global(b.toe[s], turn_about(X_AXIS, toe_pitch));
    p.solve();
}

// Places a wrist with the elbow toward `pole`; the hand keeps its rest turn on the forearm.
void reach(Poser& p, const Body& b, int s, const Vector3& wrist, const Vector3& pole) {
    p.two_bone(b.ua[s], b.fa[s], b.hand[s], wrist, pole);
}

Vector3 rest_ankle(const Body& b, int s, float spread = 0.0f) {
    return b.rig.rest(b.ft[s]) + Vector3(b.sign[s] * spread, 0.0f, 0.0f);
}

using Frame = std::function<void(Poser&, float)>;

// Samples `fn` over one period; the last frame is the first again, moved on by `travel`.
Clip sample(const Rig& rig, const std::string& name, float period, const Frame& fn, const Vector3& travel = Vector3(0.0f)) {
    Clip c;
    c.name = name;
    if (period >= 2.5f) c.fps = 20.0f;  // slow clips need fewer keys
    const int n = std::max(2, int(std::lround(period * c.fps)));
    c.fps = float(n) / period;
    Poser p(rig);
    for (int i = 0; i < n; ++i) {
        p.reset();
        fn(p, float(i) / c.fps);
        c.frames.push_back(p.pose());
    }
    Pose last = c.frames.front();
    last.pelvis_offset += travel;
    c.frames.push_back(last);
    return c;
}

// ---- Walk and run ----

struct Gait {
    float speed, period, stance;  // m/s, s, share of the cycle a foot is down
    float lift, heel_lift;        // ankle rise in the swing and at toe-off, m
    float drop, bob;              // pelvis lowered, and its bounce, m
    float contact;                // how far ahead of the hip a foot comes down, m
    float arm, elbow, lean;       // arm swing and elbow bend, rad; chest lean, rad
    bool flight;                  // lowest at mid-stance (a run) rather than at contact (a walk)
};

void pose_gait(Poser& p, const Body& b, const Gait& g, float t) {
    const float ph = t / g.period;
    const float step_len = g.speed * g.period * g.stance;  // how far the body passes over a planted foot
    const float bounce = g.flight ? -std::cos(2.0f * TAU * (ph - g.stance * 0.5f)) : -std::cos(2.0f * TAU * ph);
    const float sway = 0.018f * std::sin(TAU * ph) * (g.flight ? 0.4f : 1.0f);
    p.pose().pelvis_offset = Vector3(sway, -g.drop + g.bob * bounce, g.speed * t);
    const float twist = 0.07f * std::cos(TAU * ph);
    p.set_local(b.pelvis, body_turn(0.02f, -twist, 0.03f * std::sin(2.0f * TAU * ph)));

    Upper u;
    u.lean = g.lean + 0.015f * std::sin(2.0f * TAU * ph);
    u.twist = twist * 1.6f;
    u.head_pitch = 0.02f;
    for (int s = 0; s < 2; ++s) {
        const float c = std::cos(TAU * ph) * (s == 0 ? 1.0f : -1.0f);  // left arm back while the left foot lands
        u.arm_swing[s] = g.arm * c - (g.flight ? 0.25f : 0.05f);
        u.elbow[s] = g.elbow + (g.flight ? 0.25f : 0.18f) * std::max(0.0f, -c) * (g.arm > 0.5f ? 1.0f : 0.6f);
        u.arm_out[s] = g.flight ? 0.2f : 0.1f;
    }
    pose_upper(p, b, u);
    curl(p, b, g.flight ? 0.55f : 0.3f, g.flight ? 0.55f : 0.3f);
    p.solve();

    for (int s = 0; s < 2; ++s) {
        const float q = engine::fposmod(ph + (s == 0 ? 0.0f : 0.5f), 1.0f);
        const Vector3 base = rest_ankle(b, s, -0.01f) + Vector3(0.0f, 0.0f, g.speed * t);
        float z, y = 0.0f, pitch = 0.0f;
        if (q < g.stance) {
            z = g.contact - step_len * (q / g.stance);
            const float k = smooth(g.stance * 0.55f, g.stance, q);  // the heel comes up before toe-off
            y = g.heel_lift * k;
            pitch = 0.55f * k;
        } else {
            const float w = (q - g.stance) / (1.0f - g.stance);
            const float e = smooth(0.0f, 1.0f, w);
            z = g.contact - step_len + step_len * e;
            y = g.heel_lift * (1.0f - smooth(0.0f, 0.35f, w)) + g.lift * std::pow(std::sin(w * 3.14159265f), 1.5f);
            pitch = 0.55f * (1.0f - smooth(0.0f, 0.4f, w)) - 0.2f * smooth(0.3f, 0.7f, w) * (1.0f - smooth(0.85f, 1.0f, w));
        }
        plant_leg(p, b, s, Vector3(base.x, base.y + y, base.z + z), pitch, 0.0f, 0.15f);
    }
}

Vector3 upper_arm_at(const Poser& p, const Body& b, int s) { return p.position(b.ua[s]); }

}  // namespace

std::vector<Clip> make_loop_clips(const Rig& rig, const Manner& m) {
    const Body b(rig);
    std::vector<Clip> out;
    out.push_back(sample(rig, "idle", 4.0f, [&](Poser& p, float t) {
        const float breath = wave(t, 4.0f);
        const float shift = wave(t, 4.0f, 0.25f);
        p.pose().pelvis_offset = Vector3(0.012f * shift, -0.012f + 0.003f * breath, 0.0f);
        p.set_local(b.pelvis, body_turn(0.0f, 0.02f * shift, -0.02f * shift));
        Upper u;
        u.lean = m.lean * 0.5f + 0.015f * breath;
        u.side = 0.02f * shift;
        u.head_yaw = 0.12f * wave(t, 4.0f, 0.1f);
        u.head_pitch = 0.03f;
        u.shrug = 0.15f * std::max(0.0f, breath);
        pose_upper(p, b, u);
        curl(p, b, 0.25f, 0.25f);
        p.solve();
        for (int s = 0; s < 2; ++s) plant_leg(p, b, s, rest_ankle(b, s, 0.01f), 0.0f);
    }));
    const float sw = m.stride;
    const Gait walk{m.walk_speed, 1.12f * sw, 0.62f, 0.11f, 0.055f, 0.045f, 0.018f, 0.31f * sw,
                    0.30f * m.arm_swing, 0.22f, 0.04f + m.lean, false};
    const Gait run{m.run_speed, 0.72f * sw, 0.38f, 0.2f, 0.07f, 0.085f, 0.03f, 0.27f * sw,
                   0.7f * m.arm_swing, 1.25f, 0.16f + m.lean, true};
    out.push_back(sample(rig, "walk", walk.period, [&](Poser& p, float t) { pose_gait(p, b, walk, t); },
                         Vector3(0, 0, walk.speed * walk.period)));
    out.push_back(sample(rig, "run", run.period, [&](Poser& p, float t) { pose_gait(p, b, run, t); },
                         Vector3(0, 0, run.speed * run.period)));
    return out;
}

std::vector<Clip> make_stranded_clips(const Rig& rig, const Manner& m) {
    const Body b(rig);
    std::vector<Clip> out = make_loop_clips(rig, m);
    out.resize(1);  // the stranded keep "idle" and add their own
    auto stand_legs = [&](Poser& p) {
        p.solve();
        for (int s = 0; s < 2; ++s) plant_leg(p, b, s, rest_ankle(b, s, 0.02f), 0.0f);
    };
    auto hips = [&](Poser& p, const Vector3& off, float pitch = 0.0f) {
        p.pose().pelvis_offset = off;
        p.set_local(b.pelvis, body_turn(pitch, 0.0f, 0.0f));
    };

    // Hugging itself and shivering.
    out.push_back(sample(rig, "cold", 2.0f, [&](Poser& p, float t) {
        const float shiver = 0.012f * std::sin(TAU * 12.0f * t / 2.0f * 2.0f) + 0.006f * std::sin(TAU * 17.0f * t / 2.0f);
        hips(p, Vector3(0.0f, -0.03f, 0.0f));
        Upper u;
        u.lean = 0.18f;
        u.twist = shiver;
        u.head_pitch = 0.12f;
        u.shrug = 0.8f;
        pose_upper(p, b, u);
        curl(p, b, 0.6f, 0.6f);
        p.solve();
        for (int s = 0; s < 2; ++s) {
            const int o = 1 - s;
            const Vector3 target = upper_arm_at(p, b, o) + Vector3(b.sign[s] * 0.02f, -0.12f, 0.09f);
            reach(p, b, s, target, Vector3(b.sign[s] * 0.3f, -0.6f, 0.4f));
        }
        for (int s = 0; s < 2; ++s) plant_leg(p, b, s, rest_ankle(b, s, -0.02f), 0.0f, 0.0f, 0.0f);
    }));

    // A squat with the forearms on the knees; the talking variant nods and gestures.
    auto crouch = [&](Poser& p, float t, float period, bool talk) {
        const float breath = wave(t, period);
        hips(p, Vector3(0.0f, -0.5f + 0.005f * breath, -0.14f), 0.25f);
        Upper u;
        u.lean = 0.45f + 0.02f * breath;
        u.head_pitch = -0.35f + (talk ? 0.08f * wave(t, period / 3.0f) : 0.0f);
        u.head_yaw = talk ? 0.25f * wave(t, period, 0.2f) : 0.0f;
        pose_upper(p, b, u);
        curl(p, b, 0.35f, 0.35f);
        p.solve();
        for (int s = 0; s < 2; ++s) plant_leg(p, b, s, rest_ankle(b, s, 0.06f), 0.0f, 0.0f, 0.6f);
        p.solve();
        for (int s = 0; s < 2; ++s) {
            Vector3 knee = p.position(b.ca[s]);
            Vector3 target = knee + Vector3(-b.sign[s] * 0.04f, 0.02f, 0.12f);
            if (talk && s == 1) target += Vector3(-0.05f, 0.12f + 0.06f * wave(t, period / 2.0f), 0.1f);
            reach(p, b, s, target, Vector3(b.sign[s] * 0.8f, -0.2f, -0.3f));
        }
    };
    out.push_back(sample(rig, "crouch", 4.0f, [&](Poser& p, float t) { crouch(p, t, 4.0f, false); }));
    out.push_back(sample(rig, "crouch_talk", 3.0f, [&](Poser& p, float t) { crouch(p, t, 3.0f, true); }));

    // Sitting on a low seat, the right leg stretched out (the hurt one); the look variant looks round.
    auto sit = [&](Poser& p, float t, float period, bool look) {
        const float breath = wave(t, period);
        hips(p, Vector3(0.0f, -0.47f, -0.06f), -0.1f);
        Upper u;
        u.lean = 0.12f + 0.015f * breath;
        u.head_pitch = look ? -0.15f + 0.1f * wave(t, period, 0.3f) : 0.1f;
        u.head_yaw = look ? 0.6f * wave(t, period) : 0.05f * breath;
        pose_upper(p, b, u);
        curl(p, b, 0.3f, 0.3f);
        p.solve();
        plant_leg(p, b, 0, rest_ankle(b, 0, 0.04f) + Vector3(0.0f, 0.0f, 0.36f), 0.0f);
        plant_leg(p, b, 1, rest_ankle(b, 1, 0.06f) + Vector3(0.0f, 0.02f, 0.62f), -0.3f);
        p.solve();
        for (int s = 0; s < 2; ++s) {
            const Vector3 target = glm::mix(p.position(b.th[s]), p.position(b.ca[s]), 0.6f) + Vector3(0, 0.08f, 0);
            reach(p, b, s, target, Vector3(b.sign[s] * 0.6f, -0.3f, -0.5f));
        }
    };
    out.push_back(sample(rig, "sit", 5.0f, [&](Poser& p, float t) { sit(p, t, 5.0f, false); }));
    out.push_back(sample(rig, "sit_look", 6.0f, [&](Poser& p, float t) { sit(p, t, 6.0f, true); }));

    // Both arms up, waving, bouncing on the knees.
    out.push_back(sample(rig, "cheer", 1.2f, [&](Poser& p, float t) {
        const float bounce = 0.5f + 0.5f * std::cos(TAU * t / 0.6f);
        hips(p, Vector3(0.0f, -0.06f * bounce, 0.0f));
        Upper u;
        u.lean = -0.08f;
        u.head_pitch = -0.2f;
        pose_upper(p, b, u);
        curl(p, b, 0.8f, 0.8f);
        p.solve();
        for (int s = 0; s < 2; ++s) {
            const Vector3 sh = upper_arm_at(p, b, s);
            const float w = 0.1f * wave(t, 1.2f, s * 0.5f);
            reach(p, b, s, sh + Vector3(b.sign[s] * (0.18f + w), 0.5f, 0.08f), Vector3(b.sign[s], 0.0f, -0.3f));
        }
        stand_legs(p);
    }));

    // Looking out over the water, a hand shading the eyes.
    out.push_back(sample(rig, "look", 5.0f, [&](Poser& p, float t) {
        hips(p, Vector3(0.01f * wave(t, 5.0f), -0.015f, 0.0f));
        Upper u;
        u.head_yaw = 0.7f * wave(t, 5.0f);
        u.twist = 0.15f * wave(t, 5.0f);
        u.head_pitch = -0.05f;
        pose_upper(p, b, u);
        curl(p, b, 0.25f, 0.1f);
        p.solve();
        const Vector3 brow = p.position(b.head) + p.global(b.head) * Vector3(-0.03f, 0.12f, 0.16f);
        reach(p, b, 1, brow, Vector3(-1.0f, -0.2f, 0.0f));
        stand_legs(p);
    }));

    // Head down, shoulders slumped.
    out.push_back(sample(rig, "sad", 5.0f, [&](Poser& p, float t) {
        const float breath = wave(t, 5.0f);
        hips(p, Vector3(0.0f, -0.02f, 0.0f));
        Upper u;
        u.lean = 0.2f + 0.02f * breath;
        u.neck_pitch = 0.25f;
        u.head_pitch = 0.3f + 0.04f * breath;
        u.head_yaw = 0.05f * wave(t, 5.0f, 0.3f);
        for (int s = 0; s < 2; ++s) u.arm_out[s] = 0.05f, u.elbow[s] = 0.1f;
        pose_upper(p, b, u);
        curl(p, b, 0.15f, 0.15f);
        stand_legs(p);
    }));

    // Both arms waving wide over the head, calling for help.
    out.push_back(sample(rig, "wave2", 1.6f, [&](Poser& p, float t) {
        hips(p, Vector3(0.02f * wave(t, 1.6f), -0.02f, 0.0f));
        Upper u;
        u.lean = -0.05f;
        u.head_pitch = -0.15f;
        u.side = 0.05f * wave(t, 1.6f);
        pose_upper(p, b, u);
        curl(p, b, 0.1f, 0.1f);
        p.solve();
        for (int s = 0; s < 2; ++s) {
            const Vector3 sh = upper_arm_at(p, b, s);
            const float w = wave(t, 1.6f, s * 0.5f);
            reach(p, b, s, sh + Vector3(b.sign[s] * (0.12f + 0.3f * w), 0.52f - 0.1f * std::abs(w), 0.05f),
                  Vector3(b.sign[s], -0.2f, -0.2f));
        }
        stand_legs(p);
    }));

    // Shifting from foot to foot, wringing the hands, glancing round.
    out.push_back(sample(rig, "nervous", 3.0f, [&](Poser& p, float t) {
        const float shift = wave(t, 3.0f);
        hips(p, Vector3(0.03f * shift, -0.02f - 0.008f * std::abs(shift), 0.0f));
        Upper u;
        u.lean = 0.1f;
        u.side = -0.04f * shift;
        u.head_yaw = 0.45f * wave(t, 1.5f);
        u.head_pitch = 0.05f;
        u.shrug = 0.4f;
        pose_upper(p, b, u);
        curl(p, b, 0.5f + 0.2f * wave(t, 0.75f), 0.5f - 0.2f * wave(t, 0.75f));
        p.solve();
        const Vector3 belly = p.position(b.spine1) + Vector3(0.0f, 0.02f, 0.2f);
        for (int s = 0; s < 2; ++s)
            reach(p, b, s, belly + Vector3(b.sign[s] * 0.035f, 0.015f * wave(t, 0.75f, s * 0.5f), 0.0f),
                  Vector3(b.sign[s] * 0.7f, -0.7f, -0.2f));
        stand_legs(p);
    }));
    return out;
}

}  // namespace chargen
