#pragma once
// Everything game code needs from physics.
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/ragdoll.hpp"
#include "engine/physics/rigidbody.hpp"
