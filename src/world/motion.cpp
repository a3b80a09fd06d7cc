// The keeper's body: pose smoothing, the splat and wet countdowns, the
// blink, and the countdown of a thought.
#include <algorithm>
#include <cmath>

#include "world/phases.h"
#include "world/tick_time.h"

namespace {

// Part of the remaining distance to its target each joint covers a tick.
constexpr float POSE_SMOOTHING = 0.34f;

// Arm targets by ArmPosition (columns): the four arm joints, then the
// arm's part of the lean.
constexpr float ARM_POSE_TABLE[5][10] = {
    // down forward  up    wave  hips   head  out    low    cheer  carry
    {0.08f, 1.35f, 2.9f,  2.3f,  -0.5f,  2.0f,  1.6f,  0.75f, 2.85f,  1.15f},  // near_shoulder
    {0.15f, 0.25f, 0.1f,  0.7f,  1.5f,   1.45f, 0.0f,  0.15f, 0.1f,   0.45f},  // near_elbow
    {-0.08f, -0.12f, -0.15f, -0.15f, -0.75f, -0.1f, -1.6f, 0.35f, 2.55f, 0.95f},  // far_shoulder
    {0.15f, 0.2f,  0.2f,  0.2f,  1.5f,   0.2f,  0.0f,  0.2f,  0.15f,  0.45f},  // far_elbow
    {0.0f,  0.0f,  0.0f,  0.0f,  0.0f,   0.0f,  0.0f,  0.45f, -0.05f, 0.0f},   // lean part
};

// Leg targets by LegPosition (columns).
constexpr float LEG_POSE_TABLE[7][5] = {
    // stand  sit    floor   crouch  lie
    {0.06f,  1.5f,  1.5f,   1.1f,  0.1f},        // near_hip
    {0.0f,   1.45f, 0.0f,   2.0f,  0.0f},        // near_knee
    {-0.06f, 1.38f, 1.36f,  0.9f,  -0.05f},      // far_hip
    {0.0f,   1.4f,  0.25f,  2.0f,  0.1f},        // far_knee
    {0.0f,   0.0f,  -0.08f, 0.3f,  0.0f},        // lean part
    {0.0f,   5.3f,  2.0f,   0.0f,  0.0f},        // hip_lift (picture units)
    {0.0f,   0.0f,  0.0f,   0.0f,  1.5707964f},  // body_roll
};

PoseAngles table_targets(ArmPosition arm, LegPosition leg) {
    size_t a = static_cast<size_t>(arm);
    size_t l = static_cast<size_t>(leg);
    PoseAngles g;
    g.near_shoulder = ARM_POSE_TABLE[0][a];
    g.near_elbow = ARM_POSE_TABLE[1][a];
    g.far_shoulder = ARM_POSE_TABLE[2][a];
    g.far_elbow = ARM_POSE_TABLE[3][a];
    g.near_hip = LEG_POSE_TABLE[0][l];
    g.near_knee = LEG_POSE_TABLE[1][l];
    g.far_hip = LEG_POSE_TABLE[2][l];
    g.far_knee = LEG_POSE_TABLE[3][l];
    g.lean = ARM_POSE_TABLE[4][a] + LEG_POSE_TABLE[4][l];
    g.hip_lift = LEG_POSE_TABLE[5][l];
    g.body_roll = LEG_POSE_TABLE[6][l];
    return g;
}

}  // namespace

void animate_keeper(World& world) {
    Keeper& k = world.keeper;
    PoseAngles& a = k.pose_angles;
    PoseAngles g = table_targets(k.arm, k.leg);

    if (k.walking) {
        float s = std::sin(k.walk_phase);
        float c = std::cos(k.walk_phase);
        // The stride is set outright, not smoothed, so the feet keep time
        // with the ground he covers.
        a.near_hip = 0.62f * s;
        a.near_knee = 0.75f * std::max(c, 0.0f);
        a.far_hip = -0.62f * s;
        a.far_knee = 0.75f * std::max(-c, 0.0f);
        g.near_hip = a.near_hip;
        g.near_knee = a.near_knee;
        g.far_hip = a.far_hip;
        g.far_knee = a.far_knee;
        if (k.arm == ArmPosition::down) {
            g.near_shoulder = -0.55f * s;
            g.near_elbow = 0.35f;
            g.far_shoulder = 0.55f * s;
            g.far_elbow = 0.35f;
        }
        g.lean += 0.07f;
    } else if (k.dancing) {
        float u = tick_angle(world.tick, 0.8f);
        float cu = std::cos(u);
        float su = std::sin(u);
        g.near_shoulder = 1.5f + 0.9f * cu;
        g.near_elbow = 0.6f;
        g.far_shoulder = -1.2f + 0.9f * cu;
        g.far_elbow = 0.6f;
        g.near_hip = 0.9f * std::max(su, 0.0f);
        g.near_knee = 1.1f * std::max(su, 0.0f);
        g.far_hip = 0.9f * std::max(-su, 0.0f);
        g.far_knee = 1.1f * std::max(-su, 0.0f);
    }

    for (float PoseAngles::*joint : POSE_JOINTS) {
        a.*joint = (g.*joint - a.*joint) * POSE_SMOOTHING + a.*joint;
    }
    // During a dive the body turns with the jump instead of being smoothed.
    if (k.tilt != 0.0f) a.body_roll = k.tilt;

    if (k.splat_ticks > 0) k.splat_ticks -= 1;
    if (k.wet_ticks > 0) k.wet_ticks -= 1;

    uint32_t old = k.blink_ticks;
    if (old > 0) k.blink_ticks = old - 1;
    if (old <= 1) k.blink_ticks = 60 + world.rng.below(120);
}

void count_down_thought(World& world) {
    Keeper& k = world.keeper;
    if (k.thought && k.thought_ticks > 0) k.thought_ticks -= 1;
}
