#pragma once
// Procedural people: one smooth low-poly mesh per character (torso, limbs with knees and elbows, hands,
// boots, a neck and a head with a face), painted per part in vertex colour and skinned to the bones that
// the clips or a ragdoll move. Every part is a tube of rounded rings, so edges come out bevelled and one
// material draws the whole body.
//
// The uniform pattern is the material's texture: cloth that wears it samples the upper part of the texture
// and everything else (skin, boots, gloves, the vest) samples the plain white band along its top edge, so
// its vertex colour shows as it is. patternTexture() makes such a texture.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"

namespace zen::humanoid {

// The joints of the pose the mesh is modelled in, in the mesh's space (+Y up, +Z the way the body faces).
// Index 0 is the left side, 1 the right.
struct Joints {
    vec3 pelvis{0};           // the middle of the hips
    vec3 neck{0};             // the base of the neck, between the shoulders
    vec3 head{0};             // the centre of the skull
    vec3 shoulder[2], elbow[2], wrist[2];
    vec3 hip[2], knee[2], ankle[2];
    vec3 toes[2] = {{0, 0, 1}, {0, 0, 1}};  // the way each foot points
    float floorY = 0;         // where the soles stand (feet flat on it when the pose stands)
};

// The bones that move each part, as indices into `bones`: the rest position of each bone in mesh space
// (rest rotations are the identity), from which the bind poses are made.
struct Binding {
    std::vector<vec3> bones;
    int pelvis = 0, chest = 0, head = 0;
    int upperArm[2] = {0, 0}, lowerArm[2] = {0, 0};
    int upperLeg[2] = {0, 0}, lowerLeg[2] = {0, 0};
};

enum class Outfit {
    Soldier,   // helmet-ready head, plate vest with pouches, gloves, boots, patterned sleeves and trousers
    Zombie,    // thin and hunched, long arms, torn shirt and trousers, wounds on grey-green skin
    Officer,   // long coat with a belt and buttons, a collar, polished shoes
    Gunman,    // dark jacket, balaclava, gloves, patterned trousers
    Civilian,  // shirt and trousers, bare hands, hands bound with rope
};

struct Look {
    Outfit outfit = Outfit::Soldier;
    Color skin{0.86f, 0.68f, 0.55f, 1};
    Color top{1, 1, 1, 1};       // shirt, coat or jacket; multiplies the pattern where the top wears it
    Color legs{1, 1, 1, 1};      // trousers
    Color boots{0.16f, 0.13f, 0.11f, 1};
    Color gloves{0.12f, 0.12f, 0.12f, 1};
    Color vest{0.33f, 0.35f, 0.26f, 1};
    Color hair{0.12f, 0.09f, 0.07f, 1};
    bool patternedTop = true;    // sleeves and shirt sample the pattern
    bool patternedLegs = true;
    bool withHead = true;        // false: the head is made apart (faces picked at random)
    bool withHair = true;        // short hair on the skull
    float bulk = 1;              // limb and torso thickness
    float hunch = 0;             // how far the upper back bows out behind the line from the hips to the neck
    uint32_t seed = 1;           // where the wounds and tears fall
};

// One skinned mesh: skin holds the weights (adding up to one, at most two bones a vertex) and bindPoses the
// inverse of each bone's rest transform.
MeshRef build(const Joints& joints, const Binding& binding, const Look& look, std::string name);

// A coarse stand-in for build() with the same bones and bind poses, a few hundred triangles: what a
// SkinnedMeshRenderer's shadowMesh wants, the body's shadow without drawing the whole body twice.
MeshRef shadowProxy(const Joints& joints, const Binding& binding, const Look& look, std::string name);

// A head on its own (skull, face, ears, hair as the look says), centred on the origin and unskinned.
MeshRef head(const Look& look, std::string name);

// Headgear over a head whose hit sphere has radius `r`, centred on that sphere: a combat helmet with its
// cover band, a patrol cap with its peak, a beret pulled to one side. White where the material colours it,
// darker where a band or a seam shades it.
MeshRef helmet(float r);
MeshRef patrolCap(float r);
MeshRef beret(float r);

// A standing body: floor, hip height and head centre; shoulders `shoulderX` out from the middle, arms
// hanging down `armLength` to the wrist.
Joints standing(float floorY, float hipY, float headY, float shoulderX, float armLength);

// Camouflage in four colours (blotches of a base, two mid tones and a dark), tiling sideways, with the
// white band the skin samples. `stripes` adds the torn, stained streaks of old cloth instead of blotches.
TextureRef patternTexture(std::string name, const Color colors[4], uint32_t seed, bool stripes = false);

// Where the plain band sits, for the parts that show their vertex colour as it is.
inline constexpr float kPlainV = 0.96f;
inline constexpr float kPatternTop = 0.88f;

}  // namespace zen::humanoid
