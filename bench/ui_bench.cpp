// Building the UI draw list for a menu-sized canvas: 60 controls, 30 of them labels.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/ui/ui_system.hpp"

namespace {

// Fills an empty world with one canvas and a panel holding a five-column grid of 30 controls, each
// with its own centred caption, so images and text both weigh in the result.
void buildMenu(zen::World& world) {
    using namespace zen;
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& panel = canvas.addChild("panel");
    panel.addComponent<UiRect>().stretch(40, 40, 40, 40);
    panel.addComponent<Image>().color = Color{0, 0, 0, 0.6f};
    for (int i = 0; i < 30; ++i) {
        GameObject& b = panel.addChild("button" + std::to_string(i));
        // Integer division picks the row: i = 29 gives column 4, row 5, so it is placed at (980,
        // 520).
        b.addComponent<UiRect>().place({0, 0}, {20.0f + (i % 5) * 240.0f, 20.0f + (i / 5) * 100.0f}, {220, 80});
        b.addComponent<Image>();
        // Of every ten entries the last is a slider and the one before it a toggle: 3 sliders, 3
        // toggles and 24 buttons in all.
        if (i % 10 == 9) {
            b.addComponent<Slider>().setValue(0.5f);
        } else if (i % 10 == 8) {
            auto& image = *b.getComponent<Image>();
            image.type = Image::Type::Filled;
            image.setFillAmount(0.7f);
            b.addComponent<Toggle>();
        } else {
            b.addComponent<Button>();
        }
        GameObject& label = b.addChild("label");
        label.addComponent<UiRect>().stretch(8, 8, 8, 8);
        auto& text = label.addComponent<Text>();
        text.text = "Menu entry " + std::to_string(i) + " with a caption";
        text.fontSize = 22;
        text.alignment = TextAnchor::MiddleCenter;
        text.color = colors::black;
    }
}

void BM_UiMenuFrame(benchmark::State& state) {
    zen::World world;
    // The cast is unchecked, so it relies on a default World running on HeadlessServices.
    static_cast<zen::HeadlessServices&>(world.app()).setScreenSize({1920, 1080});
    buildMenu(world);
    auto& ui = world.ensureSystem<zen::UiSystem>();
    world.step(1 / 60.f);  // glyphs rasterised once
    // The world isn't stepped in here, so each pass draws the same unchanged menu.
    for (auto _ : state) {
        ui.drawUi();
        ui.drawGui();
        benchmark::DoNotOptimize(ui.drawList().vertices.data());
    }
    // Read after timing ends, from the list the last pass left.
    state.counters["vertices"] = static_cast<double>(ui.drawList().vertices.size());
    state.counters["commands"] = static_cast<double>(ui.drawList().commands.size());
}
BENCHMARK(BM_UiMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
