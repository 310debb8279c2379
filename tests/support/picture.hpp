#pragma once
// What the picture tests share: a frame read back from the renderer or from a PNG the game wrote, the few
// questions they ask of it, and an offscreen window over a menus world to draw scenes built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_system.hpp"
#include "unit/menus_fixture.hpp"

namespace zen::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first

    // The last frame the world's renderer drew.
    bool read(World& world) { return RenderSystem::of(world).backend().readPixels(width, height, rgba); }
    bool load(const std::string& path) { return readImage(path, width, height, rgba); }

    // The colour at a point given in fractions of the picture, clamped to its edges.
    glm::ivec3 at(float fx, float fy) const {
        const int x = std::clamp(static_cast<int>(fx * static_cast<float>(width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(fy * static_cast<float>(height)), 0, height - 1);
        return pixel(index(x, y));
    }
    // Pixels in a region (fractions of the picture, top-left origin) that pass a test.
    template <class Pred>
    int count(float x0, float y0, float x1, float y1, Pred pred) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * static_cast<float>(height)); y < static_cast<int>(y1 * static_cast<float>(height)); ++y)
            for (int x = static_cast<int>(x0 * static_cast<float>(width)); x < static_cast<int>(x1 * static_cast<float>(width)); ++x)
                n += pred(pixel(index(x, y))) ? 1 : 0;
        return n;
    }
    // Of every `every`-th pixel, those that pass a test: a quick look over the whole frame.
    template <class Pred>
    int countEvery(size_t every, Pred pred) const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4 * every) n += pred(pixel(i)) ? 1 : 0;
        return n;
    }
    // Distinct colours at 5 bits a channel among every `every`-th pixel: a blank or flat frame has a handful.
    size_t colours(size_t every = 1) const {
        std::set<uint32_t> seen;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4 * every)
            seen.insert(uint32_t(rgba[i] >> 3) << 10 | uint32_t(rgba[i + 1] >> 3) << 5 | uint32_t(rgba[i + 2] >> 3));
        return seen.size();
    }
    // Writes `name`.png to $ZENTRA_RENDER_OUT, else to `folder` in the temp folder, for a person to look at.
    bool save(const std::string& name, const std::string& folder) const {
        const char* env = std::getenv("ZENTRA_RENDER_OUT");
        const std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / folder;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        return writePng((dir / (name + ".png")).string(), width, height, rgba);
    }

private:
    size_t index(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    glm::ivec3 pixel(size_t i) const { return {rgba[i], rgba[i + 1], rgba[i + 2]}; }
};

// A fixture that draws a menus world into an offscreen window through the GL backend. A test's SetUp
// calls open() first and skips when it fails: not every machine can make a GL context.
class OffscreenTest : public ::testing::Test {
protected:
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<MenusWorld> m;

    bool open(ivec2 size) {
        SdlWindow::Settings ws;
        ws.size = size;
        window = SdlWindow::create(ws);
        if (!window) return false;
        m = std::make_unique<MenusWorld>();
        m->app->setScreenSize(window->drawableSize());
        m->world.addSystem<RenderSystem>(m->world, makeGlBackend());
        return true;
    }
    // The world goes first: its GL objects are freed while the window's context still lives.
    void TearDown() override {
        m.reset();
        window.reset();
    }

    // Steps the world and draws `n` frames into the window.
    // Plays n frames and draws the last two: the picture a test reads is the last one, and a software
    // rasterizer drawing every frame of a long settle is most of a picture test's time.
    void frames(int n, float dt = 1.0f / 60.0f) {
        RenderSystem& render = RenderSystem::of(m->world);
        for (int i = 0; i < n; ++i) {
            window->pollEvents();
            render.setPresenting(i >= n - 2);
            m->world.step(dt);
            if (i >= n - 2) window->swap();
        }
        render.setPresenting(true);
    }
};

}  // namespace zen::test
