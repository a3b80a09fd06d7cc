#pragma once
// The whole simulated state of the island and its one-tick step.
//
// Painters read a World and change nothing; the per-step update takes
// `sound_queue` and reads and clears `story_shown`; the headless loops clear
// `sound_queue`. Everything else is written only by advance_world.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/options.h"
#include "script/parser.h"
#include "script/step.h"
#include "script/words.h"
#include "world/rng.h"

// ---------------------------------------------------------------- effects

struct Puff {
    float x = 0;
    float y = 0;
    uint32_t age = 0;  // ticks since birth
};

struct Cloud {
    float x = 0;  // centre
    float y = 0;
    float size = 0;
};

struct Particle {
    float x = 0;
    float y = 0;
    float vx = 0;  // picture units a tick
    float vy = 0;
    uint32_t age = 0;
};

// One gull of the gulls event. While circling its position is not stored:
// it is (centre_x + radius * cos(phase), centre_y + 0.4 * radius * sin(phase)).
struct Gull {
    bool leaving = false;
    float x = 0;  // written when the gull starts to leave, moved from then on
    float y = 0;
    float phase = 0;
    float radius = 0;
    float centre_x = 0;
    float centre_y = 0;
};

// ---------------------------------------------------------------- keeper

// Where the keeper is. The two buildings match the script's Place words;
// Outside is the world's own third state (visible, or hidden outside after
// hide or a dive).
enum class KeeperPlace : uint8_t { cottage = 0, tower = 1, Outside = 2 };

inline KeeperPlace keeper_place(Place p) {
    return p == Place::cottage ? KeeperPlace::cottage : KeeperPlace::tower;
}

// The eleven smoothed joint values; "near" limbs are painted in front of
// the body, "far" ones behind it. hip_lift is in picture units, the rest
// in radians.
struct PoseAngles {
    float near_shoulder = 0.08f;
    float near_elbow = 0.15f;
    float far_shoulder = -0.08f;
    float far_elbow = 0.15f;
    float near_hip = 0.06f;
    float near_knee = 0;
    float far_hip = -0.06f;
    float far_knee = 0;
    float lean = 0;
    float hip_lift = 0;
    float body_roll = 0;
};

// The joints in their fixed order, for code that treats all eleven alike.
inline constexpr float PoseAngles::*POSE_JOINTS[11] = {
    &PoseAngles::near_shoulder, &PoseAngles::near_elbow, &PoseAngles::far_shoulder,
    &PoseAngles::far_elbow,     &PoseAngles::near_hip,   &PoseAngles::near_knee,
    &PoseAngles::far_hip,       &PoseAngles::far_knee,   &PoseAngles::lean,
    &PoseAngles::hip_lift,      &PoseAngles::body_roll,
};

struct Keeper {
    std::optional<std::string> held_prop;  // a prop word; the painter draws it by name
    float x = 225;                         // along the walk line, or on the gallery
    PoseAngles pose_angles;                // starts in the rest pose
    float walk_phase = 0;
    float dx = 0;   // offset of the feet (dive)
    float dy = 0;
    float bob = 0;  // vertical bounce; negative is up
    float tilt = 0; // when not 0 it replaces body_roll (dive)
    uint32_t splat_ticks = 0;
    uint32_t wet_ticks = 0;
    uint32_t blink_ticks = 60;
    bool on_gallery = false;
    bool visible = false;  // he starts hidden in the cottage
    bool facing_right = true;
    bool walking = false;  // moved by walk, run or chase in this tick
    bool dancing = false;  // dance ran in this tick
    bool hat_off = false;  // the cap is not on his head
    bool shiver = false;
    KeeperPlace place = KeeperPlace::cottage;
    LegPosition leg = LegPosition::stand;
    ArmPosition arm = ArmPosition::down;
    std::optional<std::string> thought;  // picture word of the thought bubble
    uint32_t thought_ticks = 0;
};

// ---------------------------------------------------------------- actors
// State codes are the small numbers the behaviour rules use; 255 (or 2 where
// noted) means the visitor is not there.

struct Boat {
    float x = 0;
    uint8_t state = 255;  // 255 none, 0 sailing in, 1 moored, 2 sailing out
};

struct Albatross {
    float x = 0;
    float y = 0;
    uint8_t state = 0;  // 0 arriving, 1 perched, 2 leaving
    uint8_t visit = 2;  // 0 landing visit from a scene, 1 fly-past by chance, 2 none
};

struct Whales {
    bool active = false;
    float x = 0;
    uint32_t t = 0;
};

struct Ship {  // far ship on the horizon
    bool active = false;
    float x = 0;
};

struct ShipClose {  // steamer coming close
    float x = 0;
    uint32_t counter = 0;
    uint8_t state = 255;  // 255 none, 0 coming in, 1 lying still, 2 steaming out
};

struct Bottle {
    float x = 0;
    float y = 0;
    uint32_t t = 0;
    uint8_t state = 2;  // 0 floating in, 1 thrown by the keeper, 2 none
};

struct Stone {
    bool active = false;
    uint32_t t = 0;
};

struct GullBomb {
    uint32_t state = 2;  // 2 none, 0 gull flying, 1 dropping falling
    float bomb_x = 0;
    float bomb_y = 0;
    float bomb_vy = 0;
    float gull_x = 0;
    float gull_y = 0;
    bool dropped = false;
};

struct GullThief {
    // Absent: no thief. Present but empty: a thief carrying nothing.
    // Present with a word: the prop it stole.
    std::optional<std::optional<std::string>> stolen;
    float x = 0;
    float y = 0;
    uint8_t state = 0;  // 0 approaching, 1 flying off
};

struct Hat {  // the keeper's cap
    float x = 0;
    float y = 0;
    float vx = 0;
    float vy = 0;
    float spin = 0;
    uint8_t hops = 0;   // hops it may still make when the keeper comes near
    uint8_t state = 2;  // 0 flying, 1 lying on the ground, 2 on his head
};

struct Crab {
    float x = 0;
    float target_x = 0;
    uint8_t state = 255;  // 255 none, 0 walking in, 1 arrived, 2 leaving
};

struct Seal {
    uint32_t counter = 0;
    uint32_t clap_ticks = 0;
    uint8_t state = 0;  // 0 coming up, 1 present, 2 diving off
    uint8_t visit = 2;  // 0 called by a scene, 1 chance visit, 2 none
};

struct Cat {
    float x = 200;  // home is x 200
    float target_x = 200;
    uint32_t timer = 400;
    uint8_t state = 0;  // 0 asleep at home, 1 resting, 2 walking to target_x, 3 paw raised
    bool facing_right = true;
    bool with_keeper = false;
    bool sheltering = false;
};

struct Dolphins {
    bool active = false;
    float x = 0;
};

struct Iceberg {
    bool active = false;
    float x = 0;
};

struct Periscope {
    bool active = false;
    uint32_t t = 0;
};

struct Ufo {
    bool active = false;
    uint32_t t = 0;
};

struct ShootingStar {
    bool active = false;
    float x = 0;
    float y = 0;
    uint32_t age = 0;
};

struct Wave {  // storm wave over the rocks
    bool active = false;
    uint32_t t = 0;
};

struct Serpent {
    bool active = false;
    float x = 0;
};

struct FishToss {  // a fish the keeper throws
    bool active = false;
    float start_x = 0;
    float start_y = 0;
    uint32_t t = 0;
    float target_x = 0;
    float target_y = 0;
};

struct FishJump {
    bool active = false;
    float x = 0;
    uint32_t t = 0;
};

struct Butterfly {  // started only by chance
    bool active = false;
    uint32_t t = 0;
};

// ---------------------------------------------------------------- world

// The running scene's current step: no scene, "fetch next" (the next step
// is taken from the scene before anything runs), or the step itself.
struct NoScene {};
struct FetchNext {};
using StepSlot = std::variant<NoScene, FetchNext, Step>;

struct World {
    // Scenes and scheduler
    std::vector<Scene> scenes;
    std::optional<size_t> forced_scene;  // "--scene", set by main
    std::deque<size_t> recent_scenes;    // oldest first
    StepSlot step_slot = NoScene{};
    size_t scene_index = 0;
    size_t step_index = 0;
    uint32_t step_ticks = 0;
    uint32_t pause = 30;  // idle ticks before the next scene is chosen
    uint32_t scenes_played = 0;
    std::vector<SoundKind> sound_queue;  // this tick's sounds, in order

    // Clock, weather and story
    uint32_t tick = 0;
    float minute = 720;  // hour * 60 + minute of the last tick
    TimeOfDay time_of_day = TimeOfDay::Day;
    std::optional<TimeOfDay> time_override;  // "--time", set by main
    Weather weather = Weather::Calm;
    bool weather_fixed = false;
    uint32_t weather_ticks = 0;
    float wind = 1.0f;  // +1 or -1
    std::vector<Cloud> clouds;
    float beam_angle = 0;  // radians in [0, 2*pi)
    uint32_t flash_ticks = 0;
    uint32_t thunder_ticks = 0;
    uint32_t foghorn_timer = 200;
    uint32_t wash_timer = 100;
    uint32_t aurora_age = 0;
    uint32_t rainbow_timer = 0;
    uint32_t gulls_timer = 0;
    bool music = false;        // flag music: notes rise
    bool washing_out = false;  // flag washing: the washing hangs on the line
    uint32_t chapter = 1;
    bool story_pending = false;
    bool story_running = false;
    bool story_shown = false;  // read and cleared by the per-step update
    bool chapter_forced = false;
    bool debug = false;
    Rng rng;

    // Keeper, effects and actors
    Keeper keeper;
    std::vector<Gull> gulls;
    std::vector<float> penguins;  // distance of each along the penguins' path
    std::vector<Puff> splats;
    std::vector<Particle> particles;
    std::vector<Puff> notes;
    std::vector<Puff> ripples;
    std::vector<Puff> smoke;

    Boat boat;
    Albatross albatross;
    Whales whales;
    Ship ship;
    ShipClose ship_close;
    Bottle bottle;
    Stone stone;
    GullBomb gull_bomb;
    GullThief gull_thief;
    Hat hat;
    Crab crab;
    Seal seal;
    Cat cat;
    Dolphins dolphins;
    Iceberg iceberg;
    Periscope periscope;
    Ufo ufo;
    ShootingStar shooting_star;
    Wave wave;
    Serpent serpent;
    FishToss fish_toss;
    FishJump fish_jump;
    Butterfly butterfly;
};

// ---------------------------------------------------------------- functions

// The weather a run starts in: the option when given, otherwise one draw
// from a copy of the seed (the world's own generator is not advanced).
Weather first_weather(uint64_t seed, const Options& options);

// Builds the world. `play_chapter` is the outcome of the daily story rule
// (false when it did not run). The caller then sets `forced_scene` and
// `time_override` from the options.
World new_world(std::vector<Scene> scenes, uint64_t seed, const Options& options,
                uint32_t story_chapter, bool play_chapter);

// One tick (1/20 s) with the local hour and minute of that tick.
void advance_world(World& world, uint32_t hour, uint32_t minute);

// Makes `weather` current: new duration, wind and clouds.
void set_weather(World& world, Weather weather);

// Indices of the scenes eligible for the weighted choice at relaxation
// level 0, 1 or 2, in increasing order.
std::vector<size_t> eligible_scenes(const World& world, int level);

// The length `recent_scenes` is kept to for n scenes.
size_t recent_limit(size_t scene_count);

// True while a scene runs (the step slot holds a step or says fetch next).
inline bool scene_running(const World& world) {
    return !std::holds_alternative<NoScene>(world.step_slot);
}

// Height of the ground the keeper walks on at x.
float walk_line(float x);

// The keeper's foot point (x + dx, base + dy + bob).
struct FootPoint {
    float x;
    float y;
};
FootPoint keeper_feet(const Keeper& keeper);

// Minute of the day (hour * 60 + minute) to its time of day.
TimeOfDay time_of_day_at(uint32_t minute_of_day);

// The wind's factor for each weather, in Weather order.
inline constexpr float WIND_FACTORS[5] = {0.08f, 0.3f, 0.4f, 0.04f, 0.9f};

// Signed wind strength, shared by the world's drift and every painter that
// shows wind.
inline float wind_strength(const World& world) {
    return world.wind * WIND_FACTORS[static_cast<size_t>(world.weather)];
}

std::string_view time_of_day_name(TimeOfDay t);
std::string_view weather_name(Weather w);
// "None", or "Some(" + the weather's name + ")".
std::string optional_weather_name(std::optional<Weather> w);

// "{time of day} {weather} chapter {n} scene {name or -}".
std::string status_line(const World& world);
