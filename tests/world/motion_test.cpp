// The keeper's body: joints eased toward their pose, the stride, the
// dive's tilt, and the countdowns of the splat, the soaking, the blink and
// the thought.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "behaviour_fixture.h"

using namespace fixture;

namespace {

// Arm and leg are set last, so they hold whatever put_keeper leaves. The joint angles are not
// touched here, so the first animate_keeper call eases from the rest pose.
World keeper_in(ArmPosition arm, LegPosition leg) {
    World w = quiet_world();
    put_keeper(w, 300);
    w.keeper.arm = arm;
    w.keeper.leg = leg;
    return w;
}

}  // namespace

TEST(Pose, EasesAThirdOfTheWayFromTheRestPose) {
    World w = keeper_in(ArmPosition::up, LegPosition::stand);
    animate_keeper(w);
    EXPECT_NEAR(w.keeper.pose_angles.near_shoulder, 1.0388f, 1e-5f);  // 0.08 + 0.34 * 2.82
    animate_keeper(w);
    // Each call closes 0.34 of the gap that is left, not of the original one: 1.0388 + 0.34 * (2.9
    // - 1.0388) is about 1.6716.
    EXPECT_NEAR(w.keeper.pose_angles.near_shoulder, 1.671611f, 1e-5f);
    // Every step leaves 0.66 of the gap, so after 62 steps the starting distance of 2.82 has
    // shrunk far below the 1e-5 tolerance.
    for (int i = 0; i < 60; ++i) animate_keeper(w);
    EXPECT_NEAR(w.keeper.pose_angles.near_shoulder, 2.9f, 1e-5f);
    EXPECT_NEAR(w.keeper.pose_angles.far_shoulder, -0.15f, 1e-5f);
    // Joints already at their targets stay put.
    EXPECT_EQ(w.keeper.pose_angles.near_knee, 0.0f);
}

TEST(Pose, TargetsFromArmAndLegTables) {
    struct Case {
        ArmPosition arm;
        LegPosition leg;
        float lean, hip_lift, body_roll, near_hip;
    };
    const Case cases[] = {
        {ArmPosition::cheer, LegPosition::crouch, 0.25f, 0, 0, 1.1f},
        {ArmPosition::low, LegPosition::floor, 0.37f, 2.0f, 0, 1.5f},
        {ArmPosition::down, LegPosition::sit, 0, 5.3f, 0, 1.5f},
        {ArmPosition::down, LegPosition::lie, 0, 0, 1.5707964f, 0.1f},
    };
    for (const Case& c : cases) {
        World w = keeper_in(c.arm, c.leg);
        // Eighty steps at 0.66 of the remaining gap each bring the joints to their targets within
        // rounding, so the checks below read the table values themselves.
        for (int i = 0; i < 80; ++i) animate_keeper(w);
        const PoseAngles& a = w.keeper.pose_angles;
        EXPECT_NEAR(a.lean, c.lean, 1e-5f);
        EXPECT_NEAR(a.hip_lift, c.hip_lift, 1e-4f);
        EXPECT_NEAR(a.body_roll, c.body_roll, 1e-5f);
        EXPECT_NEAR(a.near_hip, c.near_hip, 1e-5f);
    }
}

TEST(Pose, TiltReplacesTheBodyRoll) {
    World w = keeper_in(ArmPosition::down, LegPosition::lie);
    animate_keeper(w);
    EXPECT_NEAR(w.keeper.pose_angles.body_roll, 0.5340708f, 1e-6f);  // 0.34 * pi/2
    // A tilt other than zero is written straight into body_roll without easing, which is why the
    // next check can ask for exact equality.
    w.keeper.tilt = -1.0f;
    animate_keeper(w);
    EXPECT_EQ(w.keeper.pose_angles.body_roll, -1.0f);
    w.keeper.tilt = 0;
    animate_keeper(w);  // eased again from where the tilt left it
    // The gap runs from -1 to pi/2, about 2.5708. A third of it, 0.8741, is added to -1 and gives
    // about -0.1259, so the roll does not jump back to the lying pose.
    EXPECT_NEAR(w.keeper.pose_angles.body_roll, (1.5707964f + 1.0f) * 0.34f - 1.0f, 1e-6f);
}

TEST(Walking, LegsSetAtOnceAndArmsSwing) {
    World w = keeper_in(ArmPosition::down, LegPosition::stand);
    w.keeper.walking = true;
    w.keeper.walk_phase = 1.0f;
    animate_keeper(w);
    const PoseAngles& a = w.keeper.pose_angles;
    // sin 1 = 0.8414710, cos 1 = 0.5403023.
    EXPECT_NEAR(a.near_hip, 0.5217120f, 1e-6f);
    // Leg angles are compared without the 0.34 factor because a walking leg takes its stride angle
    // in the same tick. The hip is 0.62 * sin 1 and the knee 0.75 * cos 1.
    EXPECT_NEAR(a.near_knee, 0.4052267f, 1e-6f);
    EXPECT_NEAR(a.far_hip, -0.5217120f, 1e-6f);
    // The far knee follows the opposite sign of the cosine and is held at zero when that is
    // negative, so a knee never bends backwards and one leg is straight here.
    EXPECT_EQ(a.far_knee, 0.0f);
    // Arms eased toward the swing: -0.55 sin 1, 0.35, 0.55 sin 1, 0.35.
    EXPECT_NEAR(a.near_shoulder, (-0.4628091f - 0.08f) * 0.34f + 0.08f, 1e-6f);
    EXPECT_NEAR(a.near_elbow, (0.35f - 0.15f) * 0.34f + 0.15f, 1e-6f);
    // The far arm rests at -0.08 and swings against the near one, so after one step the two
    // shoulders are mirror images, near 0.1046 and -0.1046.
    EXPECT_NEAR(a.far_shoulder, (0.4628091f + 0.08f) * 0.34f - 0.08f, 1e-6f);
    EXPECT_NEAR(a.lean, 0.07f * 0.34f, 1e-6f);
}

TEST(Walking, CarryKeepsTheArmsAndOnlyTheLegsSwing) {
    World w = keeper_in(ArmPosition::carry, LegPosition::stand);
    w.keeper.walking = true;
    w.keeper.walk_phase = 2.0f;  // cos 2 < 0: the far knee bends
    animate_keeper(w);
    // This is a reference into the keeper, so the check after he stops reads the new angle, while
    // hip keeps a copy of the old one.
    const PoseAngles& a = w.keeper.pose_angles;
    EXPECT_NEAR(a.near_shoulder, (1.15f - 0.08f) * 0.34f + 0.08f, 1e-6f);
    EXPECT_NEAR(a.far_elbow, (0.45f - 0.15f) * 0.34f + 0.15f, 1e-6f);
    EXPECT_EQ(a.near_knee, 0.0f);
    EXPECT_NEAR(a.far_knee, 0.75f * 0.4161468f, 1e-6f);

    // Once he stops, the legs ease back from their last stride.
    float hip = a.near_hip;
    // Without walking the near hip has the standing target 0.06 again and is eased like other
    // joints: from 0.62 * sin 2, about 0.5638, the first step reaches about 0.3925.
    w.keeper.walking = false;
    animate_keeper(w);
    EXPECT_NEAR(a.near_hip, (0.06f - hip) * 0.34f + hip, 1e-6f);
}

TEST(Walking, StepLoopDrivesTheStride) {
    // A tick of walking followed by the body's animation: the stride
    // follows the walk phase the walk step advanced (0.4 * 1.6 = 0.64).
    World w = scene_world({"walk bench"});
    put_keeper(w, 300);
    // The steps must run before the animation: they advance walk_phase, and animate_keeper takes
    // the leg angles from it. In the other order the hip would not yet show the phase 0.64.
    run_steps(w);
    animate_keeper(w);
    EXPECT_NEAR(w.keeper.walk_phase, 0.64f, 1e-6f);
    EXPECT_NEAR(w.keeper.pose_angles.near_hip, 0.62f * std::sin(0.64f), 1e-6f);
}

TEST(Dancing, ArmsAndLegsFollowTheTick) {
    World w = keeper_in(ArmPosition::down, LegPosition::stand);
    // Dancing eases the legs as well as the arms, unlike walking, so each expected value below
    // carries the 0.34 factor and starts from the rest angle.
    w.keeper.dancing = true;
    w.tick = 0;  // u = 0: cos 1, sin 0
    animate_keeper(w);
    const PoseAngles& a = w.keeper.pose_angles;
    EXPECT_NEAR(a.near_shoulder, (2.4f - 0.08f) * 0.34f + 0.08f, 1e-6f);
    EXPECT_NEAR(a.far_shoulder, (-0.3f + 0.08f) * 0.34f - 0.08f, 1e-6f);
    EXPECT_NEAR(a.near_hip, (0.0f - 0.06f) * 0.34f + 0.06f, 1e-6f);
}

TEST(Dancing, ArmsAndLegsKeepTimeWithEveryTickEvenAfterMonths) {
    // The targets at u = 0.8 x the tick, worked out from the exact tick: a
    // float tick is 4 apart at 6 x 10^7 (five weeks), 32 apart at 3 x 10^8
    // and 256 apart where the counter runs out and starts again from 0.
    for (const uint32_t from : {1000u, 60000000u, 300000000u, 4294967280u}) {
        for (uint32_t tick = from; tick < from + 40; ++tick) {
            World w = keeper_in(ArmPosition::down, LegPosition::stand);
            w.keeper.dancing = true;
            w.tick = tick;
            animate_keeper(w);
            const double u = double(0.8f) * double(tick);
            const float shoulder = float(1.5 + 0.9 * std::cos(u));
            const float hip = float(0.9 * std::max(std::sin(u), 0.0));
            const PoseAngles& a = w.keeper.pose_angles;
            ASSERT_NEAR(a.near_shoulder, (shoulder - 0.08f) * 0.34f + 0.08f, 2e-4f) << "tick " << tick;
            ASSERT_NEAR(a.near_hip, (hip - 0.06f) * 0.34f + 0.06f, 2e-4f) << "tick " << tick;
        }
    }
}

TEST(Counters, SplatWetAndThought) {
    World w = keeper_in(ArmPosition::down, LegPosition::stand);
    w.keeper.splat_ticks = 2;
    // The soaking runs out in the first call and has to stay at zero in the second, while the
    // splat needs both calls.
    w.keeper.wet_ticks = 1;
    animate_keeper(w);
    animate_keeper(w);
    EXPECT_EQ(w.keeper.splat_ticks, 0u);
    EXPECT_EQ(w.keeper.wet_ticks, 0u);

    w.keeper.thought_ticks = 5;
    count_down_thought(w);  // no thought: the count waits
    EXPECT_EQ(w.keeper.thought_ticks, 5u);
    w.keeper.thought = "fish";
    count_down_thought(w);
    EXPECT_EQ(w.keeper.thought_ticks, 4u);
    // With a thought present a count of zero stays at zero instead of going below it.
    w.keeper.thought_ticks = 0;
    count_down_thought(w);
    EXPECT_EQ(w.keeper.thought_ticks, 0u);
}

TEST(Blink, RestartsBetween60And179AndNeverRestsAtZero) {
    World w = keeper_in(ArmPosition::down, LegPosition::stand);
    ASSERT_EQ(w.keeper.blink_ticks, 60u);
    // A copy of the generator, so the draws made during the countdown can be counted afterwards.
    // Counting from 60 down to 1 must take none.
    Rng before = w.rng;
    for (int i = 0; i < 59; ++i) animate_keeper(w);
    EXPECT_EQ(w.keeper.blink_ticks, 1u);
    EXPECT_EQ(draws_between(before, w.rng), 0u);
    // A call that finds the count at 1 puts a new value in its place at once, so zero is not seen
    // between calls. Restarts are at most 179 ticks apart, so 2000 calls pass through at least
    // eleven of them.
    for (int n = 0; n < 2000; ++n) {
        uint32_t old = w.keeper.blink_ticks;
        animate_keeper(w);
        ASSERT_NE(w.keeper.blink_ticks, 0u);
        if (old == 1) {
            EXPECT_GE(w.keeper.blink_ticks, 60u);
            EXPECT_LE(w.keeper.blink_ticks, 179u);
        } else {
            EXPECT_EQ(w.keeper.blink_ticks, old - 1);
        }
    }
}
