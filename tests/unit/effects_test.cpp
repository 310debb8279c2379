// The effects of a fight: impacts that look like what they struck, bullet holes that are reused oldest
// first and fade away, explosions whose parts all come and go within their life, brief flashes, and blood
// that is small and quick.
#include "weapons_fixture.hpp"

#include "content/templates/EffectTemplates.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/combat/HitSurface.hpp"
#include "game/misc/BulletHoles.hpp"
#include "game/misc/EffectLife.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/weapons/weaponFx.hpp"

using namespace zen;
using namespace zen::weapons_test;

namespace {

void settle(WeaponsWorld& w) { w.seconds(0.3); }

// Counts the parts that can be seen right now. A part without a renderer counts as hidden.
int shownParts(const EffectLife& life) {
    int n = 0;
    for (const EffectPart& p : life.parts()) n += p.renderer && p.renderer->enabled() ? 1 : 0;
    return n;
}

}  // namespace

TEST(Effects, AnImpactShowsTheLookOfTheSurfaceItStruck) {
    struct Case {
        const char* name;
        bool tagged;
        SurfaceKind kind;
        bool sparks;
    };
    // The untagged case has to come first: all five share one wall, and its HitSurface is not
    // removed once added.
    const Case cases[] = {
        {"Untagged wall", false, SurfaceKind::Concrete, false}, {"Container", true, SurfaceKind::Metal, true},
        {"Dune", true, SurfaceKind::Sand, false},               {"Lawn", true, SurfaceKind::Dirt, false},
        {"Crate", true, SurfaceKind::Wood, false},
    };
    WeaponsWorld w;
    GunSetup s;
    s.singleShot = true;
    gunScript& gun = w.gun(s);
    gun.groundHit = WeaponTemplates::groundHit();
    auto& pool = w.world.createObject("EffectPool").addComponent<ObjectPool>();
    // The pool buffers the very prefab the gun uses for its hits, so the impacts can come from
    // here.
    pool.objectPrefabs = {gun.groundHit};
    pool.amountToBuffer = {2};
    auto& holes = pool.gameObject().addComponent<BulletHoles>();
    holes.hole = EffectTemplates::bulletHole();
    GameObject& wall = w.box("Wall", {0, 1, 10}, vec3{4});
    settle(w);
    GameObject* last = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tagged) {
            // The second case adds the component and later ones only change its kind, so the wall
            // never carries two surfaces that disagree.
            auto* surface = wall.getComponent<HitSurface>();
            (surface ? *surface : wall.addComponent<HitSurface>()).kind = c.kind;
        }
        // Held for a single frame, then let go, so that each case fires one round and the next one
        // is a fresh press.
        w.input->setButton("Fire1", true);
        w.frames(1);
        w.input->setButton("Fire1", false);
        // The newest impact: the one showing this kind that is not the last case's.
        weaponFx::SurfaceImpact* look = nullptr;
        for (weaponFx::SurfaceImpact* i : w.world.findObjectsOfType<weaponFx::SurfaceImpact>())
            if (i->shown == c.kind && &i->gameObject() != last) look = i;
        ASSERT_NE(look, nullptr);
        last = &look->gameObject();
        // The wall is 4 deep and centred on z = 10, so its near face is at 10 - 4/2 = 8.
        EXPECT_NEAR(look->transform().position().z, 8.0f, 1e-3f);
        // Sparks and dust exclude each other: of these five kinds metal alone gives sparks, and
        // the others give dust in their own tint.
        EXPECT_EQ(look->sparks->activeSelf(), c.sparks);
        EXPECT_EQ(look->dust->activeSelf(), !c.sparks);
        if (!c.sparks) {
            const auto* dust = look->dust->getComponent<EffectLife>();
            EXPECT_EQ(dust->tint, weaponFx::SurfaceImpact::dustColor(c.kind));
            EXPECT_GT(shownParts(*dust), 0) << "the dust shows from the start";
        }
        // Waits out the gun's rate of fire with 0.6 s to spare, or the next press might come too
        // early to fire.
        w.seconds(gun.rateOfFire + 0.6);
    }
    EXPECT_EQ(holes.shownCount(), 5) << "every round left its hole";
    // Concrete and sand do not puff the same colour.
    EXPECT_NE(weaponFx::SurfaceImpact::dustColor(SurfaceKind::Concrete), weaponFx::SurfaceImpact::dustColor(SurfaceKind::Sand));
}

TEST(Effects, SurfaceKindsComeFromTheColliderItsParentsOrTheBody) {
    WeaponsWorld w;
    GameObject& crate = w.box("Crate", {0, 0, 0}, vec3{1});
    crate.addComponent<HitSurface>().kind = SurfaceKind::Wood;
    // The lid has a collider but no HitSurface of its own, so Wood can only come from its parent,
    // the crate.
    GameObject& lid = crate.addChild("Lid");
    auto& lidCollider = lid.addComponent<BoxCollider>();
    GameObject& soldier = w.box("Soldier", {5, 0, 0}, vec3{1}, "Player", true);
    GameObject& wall = w.box("Wall", {9, 0, 0}, vec3{1});
    EXPECT_EQ(HitSurface::of(crate.getComponent<Collider>()), SurfaceKind::Wood);
    EXPECT_EQ(HitSurface::of(&lidCollider), SurfaceKind::Wood);
    EXPECT_EQ(HitSurface::of(soldier.getComponent<Collider>()), SurfaceKind::Flesh);
    // With no surface to be found, and likewise with no collider at all, the answer falls back to
    // Concrete.
    EXPECT_EQ(HitSurface::of(wall.getComponent<Collider>()), SurfaceKind::Concrete);
    EXPECT_EQ(HitSurface::of(nullptr), SurfaceKind::Concrete);
}

TEST(Effects, BulletHolesReuseTheOldestBeyondTheirCapAndFadeAway) {
    WeaponsWorld w;
    auto& holes = w.world.createObject("Holes").addComponent<BulletHoles>();
    holes.hole = EffectTemplates::bulletHole();
    holes.capacity = 3;
    // A hole lasts 2 + 1 = 3 s in all: fully there for the first two, then fading to nothing over
    // the third.
    holes.staySeconds = 2;
    holes.fadeSeconds = 1;
    w.frames(1);
    std::vector<GameObject*> placed;
    for (int i = 0; i < 3; ++i) {
        placed.push_back(BulletHoles::placeIn(w.world, {static_cast<float>(i), 1, 5}, {0, 0, -1}));
        ASSERT_NE(placed.back(), nullptr);
        // Spacing the holes 0.2 s apart gives each its own age, so "the oldest" has one clear
        // answer. After the loop they are about 0.6, 0.4 and 0.2 s old.
        w.seconds(0.2);
    }
    EXPECT_EQ(holes.shownCount(), 3);
    // Along the surface: the mark's up axis is the normal, and it sits where the round struck.
    EXPECT_NEAR(glm::dot(placed[0]->transform().up(), vec3{0, 0, -1}), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(placed[2]->transform().position(), vec3{2, 1, 5}), 0.0f, 1e-4f);

    // A fourth moves the oldest, the first; a fifth the next oldest. No new objects.
    const size_t objects = w.world.activeScene().objectCount();
    GameObject* fourth = holes.place({0, 2, 5}, {0, 0, -1});
    EXPECT_EQ(fourth, placed[0]);
    EXPECT_NEAR(fourth->transform().position().y, 2.0f, 1e-4f);
    EXPECT_EQ(holes.place({1, 2, 5}, {0, 0, -1}), placed[1]);
    EXPECT_EQ(w.world.activeScene().objectCount(), objects);
    EXPECT_EQ(holes.shownCount(), 3);
    EXPECT_FLOAT_EQ(holes.opacityOf(*fourth), 1.0f) << "a moved hole starts fresh";

    // The third, now the oldest (0.2 s old), fades after its stay: half-way through the fade it is half
    // there, its material with it, and then it is gone.
    const auto* mark = placed[2]->getComponentInChildren<MeshRenderer>();
    // Read while the hole is still fresh, as the full alpha that the fade is measured against.
    const float full = mark->material()->color.a;
    // The third hole is now 0.2 + 2.3 = 2.5 s old, 0.5 s into its 1 s fade, so its opacity is 0.5.
    // The fourth is 2.3 s old and at about 0.7, which leaves a gap of 0.2.
    w.seconds(2.3);
    EXPECT_NEAR(holes.opacityOf(*placed[2]), 0.5f, 0.03f);
    EXPECT_NEAR(mark->material()->color.a, full * holes.opacityOf(*placed[2]), 1e-4f);
    EXPECT_GT(holes.opacityOf(*fourth), holes.opacityOf(*placed[2]) + 0.15f) << "each hole fades alone";
    // The third reaches 3.1 s and is gone. The fourth and fifth are at 2.9 s, faint but still
    // counted as shown.
    w.seconds(0.6);
    EXPECT_FALSE(placed[2]->activeSelf());
    EXPECT_EQ(holes.shownCount(), 2);
    w.seconds(2);
    EXPECT_EQ(holes.shownCount(), 0);
    // Once idle, an idle one is taken before any shown one.
    EXPECT_NE(holes.place({0, 1, 5}, {0, 0, -1}), nullptr);
    EXPECT_EQ(holes.shownCount(), 1);
}

TEST(Effects, AnExplosionsPartsAllComeAndGoWithinItsLife) {
    WeaponsWorld w;
    auto& pool = w.world.createObject("EffectPool").addComponent<ObjectPool>();
    pool.objectPrefabs = {EffectTemplates::explosion()};
    // With a single copy buffered, the second round has to replay the blast the first one used,
    // which shows that a reused copy starts over properly.
    pool.amountToBuffer = {1};
    w.frames(1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GameObject* blast = ObjectPool::spawnTimed(w.world, EffectTemplates::explosion(), {0, 0, 0}, math::identity,
                                                   EffectTemplates::kExplosionSeconds);
        ASSERT_NE(blast, nullptr);
        auto* life = blast->getComponent<EffectLife>();
        ASSERT_NE(life, nullptr);
        ASSERT_GE(life->parts().size(), 5u);
        // The copy goes back to the pool after kExplosionSeconds, so a longer effect would be cut
        // off in the middle.
        EXPECT_LE(life->length(), EffectTemplates::kExplosionSeconds);
        EXPECT_TRUE(life->light->enabled());
        // Both vectors run parallel to life->parts(): entry i records whether part i ever showed,
        // and its largest scale while it did.
        std::vector<bool> seen(life->parts().size(), false);
        std::vector<float> largest(life->parts().size(), 0);
        bool lightWentOut = false;
        const Transform* fire = blast->transform().find("Fire");
        ASSERT_NE(fire, nullptr);
        // -1 marks that the fire has not been seen yet. The first visible scale replaces it, and
        // fireLast follows the fire until it is hidden.
        float fireFirst = -1, fireLast = 0;
        // Stops 0.05 s short of the full life, so the checks after the loop still see the blast
        // before the pool takes it back.
        for (double t = 0; t < EffectTemplates::kExplosionSeconds - 0.05; t += 1.0 / 60) {
            for (size_t i = 0; i < life->parts().size(); ++i) {
                const EffectPart& p = life->parts()[i];
                if (!p.renderer->enabled()) continue;
                seen[i] = true;
                largest[i] = std::max(largest[i], p.part->localScale().x);
            }
            // The light was on at the start, so finding it off here means it went out during the
            // blast and not merely at its end.
            if (!life->light->enabled()) lightWentOut = true;
            if (fire->gameObject().getComponent<MeshRenderer>()->enabled()) {
                if (fireFirst < 0) fireFirst = fire->localScale().x;
                fireLast = fire->localScale().x;
            }
            w.frames(1);
        }
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i]) << life->parts()[i].part->gameObject().name() << " never showed";
            EXPECT_GT(largest[i], 0);
        }
        EXPECT_TRUE(lightWentOut);
        EXPECT_GT(fireLast, fireFirst * 2) << "the fireball grows";
        EXPECT_TRUE(life->over());
        EXPECT_EQ(shownParts(*life), 0);
        // Three frames are 0.05 s, the stretch the loop left out, which brings the blast to the
        // end of its time.
        w.frames(3);
        EXPECT_FALSE(blast->activeSelf()) << "back in the pool";
    }
    // The second round was the first one's copy, played again from its start.
    EXPECT_EQ(pool.pooledCount("ExplosionFx"), 1);
}

TEST(Effects, AnExplosionDamageObjectSetsOffItsLookLevelWhateverItsHeading) {
    WeaponsWorld w;
    w.frames(1);
    // Pitched and turned on purpose: if the look took over this rotation, its up axis would not be
    // the world's.
    GameObject& boom = w.world.instantiate(*WeaponTemplates::explosion(), {3, 1, 2}, math::euler(70, 20, 0));
    (void)boom;
    w.frames(1);
    const auto looks = w.world.findObjectsOfType<EffectLife>();
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_NEAR(glm::distance(looks[0]->transform().position(), vec3{3, 1, 2}), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(looks[0]->transform().up(), math::up), 1.0f, 1e-4f);
}

TEST(Effects, FlashesAreBriefAndBloodIsSmallQuickAndNotGlowing) {
    WeaponsWorld w;
    w.frames(1);
    // The bot's flash: a few frames of star and light, then nothing while the copy waits out its second.
    GameObject& flash = w.world.instantiate(*EffectTemplates::botMuzzleFlash(), {0, 1, 0}, math::identity);
    auto* life = flash.getComponent<EffectLife>();
    ASSERT_NE(life, nullptr);
    EXPECT_GT(shownParts(*life), 0);
    EXPECT_TRUE(life->light->enabled());
    // Five frames are about 0.083 s, by which time both the star and the light must be out.
    w.frames(5);
    EXPECT_EQ(shownParts(*life), 0);
    EXPECT_FALSE(life->light->enabled());

    for (const PrefabRef& blood : {EffectTemplates::bloodHit(), EffectTemplates::botBloodHit()}) {
        SCOPED_TRACE(blood->name);
        GameObject& spray = w.world.instantiate(*blood, {0, 1, 2}, math::identity);
        auto* b = spray.getComponent<EffectLife>();
        ASSERT_NE(b, nullptr);
        EXPECT_LE(b->length(), 0.3f);
        float widest = 0;
        // Twenty frames are 0.33 s, a little more than the 0.3 s limit on length, so each part has
        // time to come and go.
        for (int i = 0; i < 20; ++i) {
            for (const EffectPart& p : b->parts()) {
                EXPECT_FALSE(p.material->additive) << "blood is blended, never glowing";
                // Takes the widest single part at its widest moment, not the width of the spray as
                // a whole. Hidden parts are left out.
                if (p.renderer->enabled()) widest = std::max(widest, p.renderer->worldBounds().size().x);
            }
            w.frames(1);
        }
        EXPECT_GT(widest, 0.05f);
        EXPECT_LT(widest, 0.35f) << "a spray, not a blob in front of the eyes";
        EXPECT_EQ(shownParts(*b), 0);
    }
}

TEST(Effects, TheGunsFlashLightsUpBrieflyAndASilencedOneIsSmallAndDim) {
    WeaponsWorld w;
    GunSetup s;
    s.singleShot = true;
    gunScript& gun = w.gun(s);
    gun.muzzleFlash = WeaponTemplates::muzzleFlash();
    settle(w);
    w.input->setButton("Fire1", true);
    w.frames(1);
    w.input->setButton("Fire1", false);
    const auto flashes = w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>();
    ASSERT_EQ(flashes.size(), 1u);
    auto* light = flashes[0]->gameObject().getComponentInChildren<PointLight>();
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->enabled());
    // The brightness after the flash's first frame, used below both to see it dim and to work out
    // how strongly it lights a wall.
    const float first = light->intensity;
    w.frames(1);
    EXPECT_LT(light->intensity, first) << "it dims over the flash";
    w.frames(3);
    EXPECT_FALSE(light->enabled());
    EXPECT_FALSE(flashes[0]->showing());
    // A warm lift on what is close, not a glare: at its brightest it adds well under half of a pale
    // wall's own colour to any channel, and no channel of it is much deeper than the others.
    const Color lift = light->color * first;
    EXPECT_GT(lift.r, 0.25f);
    EXPECT_LT(std::max({lift.r, lift.g, lift.b}), 0.5f);
    EXPECT_GT(lift.b, lift.r * 0.5f) << "pale, not saturated orange";

    // Behind a silencer: a smaller star and a fraction of the light.
    GameObject& open = w.world.instantiate(*EffectTemplates::muzzleFlash(), vec3{0}, math::identity);
    // No frame runs between making the two copies and comparing them, so neither light has begun
    // to dim.
    GameObject& quiet = w.world.instantiate(*EffectTemplates::silencedFlash(), vec3{0}, math::identity);
    const auto size = [](GameObject& g) { return g.getComponentInChildren<MeshRenderer>()->mesh->bounds().size(); };
    // The star's length is measured along z: the silenced one must be less than half as long.
    EXPECT_LT(size(quiet).z, size(open).z * 0.5f);
    EXPECT_LT(quiet.getComponentInChildren<PointLight>()->intensity, open.getComponentInChildren<PointLight>()->intensity * 0.3f);
}
