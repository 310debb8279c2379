/*
 * Runs the screen UI for a frame: it lays out the canvases, routes pointer and key input to the
 * controls, and fills one draw list that is handed to the renderer. layout() flattens the object
 * trees into nodes_ in paint order, each node owning a slice of parts_; drawing walks that array
 * forwards and hit tests walk it backwards, so what is painted last is hit first. drawUi() comes
 * before drawGui(): the first clears and fills the list and opens the Gui pass, the second closes
 * the pass, adds the overlays and submits. Presses are kept by pointer id, so several pointers can
 * hold different controls at once.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_system.hpp"

namespace zen {

UiSystem::UiSystem(World& world) : world_(world) {
    // A mouse press that lands on a control is the UI's: the input layer keeps it from the game.
    world_.input().setPointerClaim([this](vec2 p) { return blocksPointer(p); });
}

UiSystem::~UiSystem() {
    // The claim captures this; left in place, the input layer could call into a destroyed object.
    world_.input().setPointerClaim(nullptr);
    // drawUi() may have opened a pass that no drawGui() has closed. It was given list_ and text_,
    // so it ends before they go.
    if (guiOpen_) Gui::endPass();
}

ivec2 UiSystem::screenSize() const { return world_.app().screenSize(); }

void UiSystem::addCanvas(Canvas& canvas) {
    for (const auto& c : canvases_)
        if (c.get() == &canvas) return;
    // The tie-break for equal sortOrder: the canvas added later is painted on top. A canvas that
    // is removed and added again gets a new number and so moves above its equals.
    canvas.order_ = nextCanvasOrder_++;
    canvases_.emplace_back(&canvas);
    canvasesDirty_ = true;
}

void UiSystem::removeCanvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

// Overlays are held as raw pointers and called without a check, so one has to be removed before it
// is destroyed. Null and repeated adds are ignored, and overlays draw in the order they were
// added.
void UiSystem::addOverlay(UiOverlay* overlay) {
    if (overlay && std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end())
        overlays_.push_back(overlay);
}

void UiSystem::removeOverlay(UiOverlay* overlay) { std::erase(overlays_, overlay); }

void UiSystem::focus(InputField* field) {
    InputField* current = focused_.get();
    // The old field is told while it is still the focused one. unfocus() clears focus only for the
    // field that holds it, so a late call from the old field cannot take focus from the new one.
    if (current && current != field) current->deactivateInputField();
    focused_ = field;
}

void UiSystem::unfocus(InputField* field) {
    if (focused_.get() == field) focused_.reset();
}

void UiSystem::sortCanvases() {
    // The comparator below dereferences both sides, so dead references have to go first.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    // Canvases can change sortOrder at any time; a stable sort of a handful of entries is cheap.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& a, const Ref<Canvas>& b) {
        // Canvases with (sortOrder, order_) of (5, 1), (0, 3) and (0, 2) end up as (0, 2), (0, 3),
        // (5, 1), the last one on top.
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->order_ < b->order_;
    });
    canvasesDirty_ = false;
}

// ---- layout ----

void UiSystem::layout() {
    // Everything is rebuilt, so a node index from nodeAt() holds only until the next layout().
    nodes_.clear();
    parts_.clear();
    sortCanvases();
    const ivec2 screen = screenSize();
    for (const auto& ref : canvases_) {
        Canvas* canvas = ref.get();
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        // A canvas inside another one is laid out as part of its parent's tree.
        if (const Transform* parent = canvas->transform().parent())
            if (parent->gameObject().getComponentInParent<Canvas>()) continue;
        // Scale 1 keeps the safe area in pixels: the canvas scale is not known yet and is worked
        // out from this size.
        const ScreenRect safe = safeRect(1);
        canvas->scale_ = canvas->scaleFor(screen, safe.size());
        const float scale = canvas->scale_;
        // The screen in canvas units: 1920x1080 pixels at scale 1.5 are laid out as 1280x720.
        const ScreenRect full{0, 0, static_cast<float>(screen.x) / scale, static_cast<float>(screen.y) / scale};
        layoutTree(canvas->transform(), full, scale, true);
    }
}

// Places one object and then its children, with parentRect in canvas units. An inactive object
// drops its whole subtree, so nothing below it is drawn or hit.
void UiSystem::layoutTree(Transform& t, const ScreenRect& parentRect, float scale, bool root) {
    GameObject& g = t.gameObject();
    if (!g.activeInHierarchy()) return;
    UiRect* rect = g.getComponent<UiRect>();
    // A root canvas covers the screen whatever its rect says; objects without a rect fill their parent.
    ScreenRect r = parentRect;
    if (!root && rect && rect->isActiveAndEnabled()) r = rect->layoutIn(parentRect);
    // Each of these overwrites r, so SafeArea beats the UiRect and FullScreen beats SafeArea, at
    // any depth in the tree.
    if (const SafeArea* safe = g.getComponent<SafeArea>(); safe && safe->isActiveAndEnabled()) r = safeRect(scale);
    if (const FullScreen* full = g.getComponent<FullScreen>(); full && full->isActiveAndEnabled()) {
        const ivec2 screen = screenSize();
        r = {0, 0, static_cast<float>(screen.x) / scale, static_cast<float>(screen.y) / scale};
    }
    // Children are laid out in canvas units, while hit tests and drawing use this pixel rect.
    const ScreenRect px{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    if (rect) {
        rect->canvasRect_ = r;
        rect->screenRect_ = px;
        rect->scale_ = scale;
    }
    bool raycast = false;
    PointerHandler* handler = nullptr;
    // The object's parts form one run from here. The node stores a start and a count rather than a
    // pointer, because parts_ may reallocate while the rest of the tree is added.
    const auto first = static_cast<uint32_t>(parts_.size());
    for (const auto& c : g.components()) {
        if (!c->isActiveAndEnabled()) continue;
        Component* comp = c.get();
        if (auto* graphic = dynamic_cast<Graphic*>(comp)) {
            // Only what is drawn can be hit: a switched-off or fully transparent graphic lets the pointer
            // through to whatever lies beneath.
            raycast = raycast || (graphic->raycastTarget && graphic->visible());
            if (dynamic_cast<Image*>(comp)) parts_.push_back({Part::ImagePart, comp});
            else if (dynamic_cast<Text*>(comp)) parts_.push_back({Part::TextPart, comp});
            continue;
        }
        auto* h = dynamic_cast<PointerHandler*>(comp);
        if (!h) continue;
        if (!handler) handler = h;
        // A handler that is not a Selectable still gets events, but has no state tint or visuals
        // of its own, so it adds no part.
        if (!dynamic_cast<Selectable*>(comp)) continue;
        parts_.push_back({Part::SelectablePart, comp});
        if (auto* slider = dynamic_cast<Slider*>(comp)) {
            // Runs before the children are laid out, so whatever it changes further down the tree
            // is picked up in this same pass.
            slider->updateVisuals();
            // A slider without parts draws its own track, so it is there to be hit.
            if (!slider->fillRect && !slider->handleRect) raycast = true;
            parts_.push_back({Part::SliderPart, comp});
        } else if (auto* field = dynamic_cast<InputField*>(comp)) {
            // The linked Text is overwritten from the field on each layout, so a string set on the
            // Text directly does not last.
            if (Text* shown = field->textComponent.get()) shown->text = field->text();
            // The hint is hidden through its alpha and stays an active object.
            if (Graphic* hint = field->placeholder.get()) hint->setAlpha(field->text().empty() ? 1.0f : 0.0f);
            parts_.push_back({Part::FieldPart, comp});
        }
    }
    // Added before the recursion, so a parent comes ahead of its children: it is painted beneath
    // them, and they win the hit test.
    nodes_.push_back({&g, px, scale, raycast, first, static_cast<uint32_t>(parts_.size()) - first, handler});
    for (Transform* child : t.children()) layoutTree(*child, r, scale, false);
}

ScreenRect UiSystem::safeRect(float scale) const {
    const ivec2 screen = screenSize();
    const SafeInsets in = world_.app().safeAreaInsets();
    // Insets are in pixels and divided by scale only at the end. With a width of 2400, insets of
    // 100 left and 60 right and scale 2, x is 50 and the width 1120. Insets larger than the screen
    // give an empty rect, not a negative one.
    const float w = std::max(0.0f, static_cast<float>(screen.x) - in.left - in.right);
    const float h = std::max(0.0f, static_cast<float>(screen.y) - in.top - in.bottom);
    return {in.left / scale, in.top / scale, w / scale, h / scale};
}

int UiSystem::nodeAt(vec2 p) const {
    // Goes from the topmost node down; the test before the decrement lets the unsigned index reach
    // 0 without wrapping.
    for (size_t i = nodes_.size(); i-- > 0;) {
        const Node& n = nodes_[i];
        // The active state is asked again because a handler may have switched the object off since
        // the layout.
        if (n.raycast && n.rect.contains(p) && n.object->activeInHierarchy()) return static_cast<int>(i);
    }
    return -1;
}

PointerHandler* UiSystem::handlerFor(GameObject* object) const {
    // The nearest handler on the object or its ancestors takes the event, as a button takes a tap on its label.
    for (Transform* t = &object->transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->isActiveAndEnabled()) return h;
        // The canvas's own components have been tried by now; the search does not go on to objects
        // above it.
        if (t->gameObject().getComponent<Canvas>()) break;
    }
    return nullptr;
}

// Null means either that nothing is there or that the handler found refuses the pointer. A
// refusing handler is not replaced by an ancestor or by a node beneath, so a disabled control
// still covers what lies behind it.
PointerHandler* UiSystem::handlerAt(vec2 p) const {
    const int i = nodeAt(p);
    if (i < 0) return nullptr;
    PointerHandler* h = handlerFor(nodes_[static_cast<size_t>(i)].object);
    return h && h->acceptsPointer() ? h : nullptr;
}

// A raycast graphic blocks even without a handler, so a plain panel keeps presses from the game.
// The answer comes from the last layout().
bool UiSystem::blocksPointer(vec2 p) const { return nodeAt(p) >= 0; }

// ---- input ----

void UiSystem::routePointers() {
    for (const PointerEvent& e : world_.input().pointerEvents()) {
        PointerEventData data;
        data.pointerId = e.id;
        data.position = e.position;
        switch (e.phase) {
            case PointerEvent::Phase::Down: {
                if (auto old = presses_.find(e.id); old != presses_.end()) {
                    // A down without the up of the previous press: end that one first.
                    const Press press = old->second;
                    // The press was copied out first, since erasing destroys the entry. It is gone
                    // before the handler runs, so presses_ is already consistent whatever the
                    // handler does.
                    presses_.erase(old);
                    if (PointerHandler* h = press.target.get()) {
                        PointerEventData up = data;
                        up.pressPosition = press.pressPosition;
                        // Only the up is sent, without a click, because the release was never
                        // seen.
                        h->onPointerUp(up);
                    }
                }
                const int i = nodeAt(e.position);
                PointerHandler* h = i >= 0 ? handlerFor(nodes_[static_cast<size_t>(i)].object) : nullptr;
                // A press anywhere but on the focused field ends its editing, and does so before
                // the new handler hears of the press.
                if (InputField* field = focused_.get(); field && h != field) field->deactivateInputField();
                // Without an entry in presses_, the later moves and the up of this pointer are
                // ignored too.
                if (!h || !h->acceptsPointer()) break;
                // Both positions start at the landing point, so the first drag measures its delta
                // from there.
                presses_[e.id] = {Ref<PointerHandler>(h), e.position, e.position};
                data.pressPosition = e.position;
                h->onPointerDown(data);
                break;
            }
            case PointerEvent::Phase::Move: {
                // Only ids below 100 change the hover state; pointers with higher ids can still
                // press and drag.
                if (e.id < 100) {
                    const int i = nodeAt(e.position);
                    PointerHandler* h = i >= 0 ? handlerFor(nodes_[static_cast<size_t>(i)].object) : nullptr;
                    Selectable* over = dynamic_cast<Selectable*>(h);
                    // One Selectable at most is marked as hovered. Over empty space `over` is
                    // null, which clears the old mark and sets none.
                    if (Selectable* was = hovered_.get(); was && was != over) was->hovered_ = false;
                    if (over) over->hovered_ = true;
                    hovered_ = over;
                }
                const auto it = presses_.find(e.id);
                if (it == presses_.end()) break;
                Press& press = it->second;
                data.pressPosition = press.pressPosition;
                // The delta counts from this pointer's previous event, not from the press: down at
                // x 100, then moves to 110 and 125, give 10 and 15, while pressPosition stays at
                // 100.
                data.delta = e.position - press.lastPosition;
                // Moved on even while the handler refuses the pointer, so no jump has piled up
                // when it accepts again.
                press.lastPosition = e.position;
                if (PointerHandler* h = press.target.get(); h && h->acceptsPointer()) h->onDrag(data);
                break;
            }
            case PointerEvent::Phase::Up: {
                const auto it = presses_.find(e.id);
                if (it == presses_.end()) break;
                const Press press = it->second;
                presses_.erase(it);
                PointerHandler* h = press.target.get();
                if (!h) break;
                data.pressPosition = press.pressPosition;
                data.delta = e.position - press.lastPosition;
                // Sent even if the handler has stopped accepting the pointer, so it can let go of
                // its pressed state; only the click below asks again.
                h->onPointerUp(data);
                // A click needs the up over the control the pointer went down on.
                const int i = nodeAt(e.position);
                // Handlers are compared, not nodes: going down on a button's label and up on its
                // background still counts as a click.
                if (i >= 0 && handlerFor(nodes_[static_cast<size_t>(i)].object) == h && h->acceptsPointer())
                    h->onPointerClick(data);
                break;
            }
        }
    }
}

void UiSystem::routeKeys() {
    InputField* field = focused_.get();
    if (!field) return;
    // A field that was disabled while focused gives up the keyboard here instead of taking more
    // text.
    if (!field->isActiveAndEnabled() || !field->interactable) {
        field->deactivateInputField();
        return;
    }
    const Input& in = world_.input();
    // Typed text goes in first, so a Backspace in the same frame acts on text that already
    // includes it.
    if (!in.textInput().empty()) field->append(in.textInput());
    if (in.getKeyDown(Key::Backspace)) {
        field->backspace();
        // Holding the key repeats after 0.5 s and then about every 0.05 s. The timer is reset
        // rather than reduced, so a slow frame deletes once at most, and unscaled time keeps it
        // working in a paused game.
        field->repeatTimer_ = 0.5f;
    } else if (in.getKey(Key::Backspace)) {
        field->repeatTimer_ -= world_.time().unscaledDeltaTime();
        if (field->repeatTimer_ <= 0) {
            field->backspace();
            field->repeatTimer_ = 0.05f;
        }
    }
    // Both keys end the editing in the same way; Escape does not put back an earlier text here.
    if (in.getKeyDown(Key::Return) || in.getKeyDown(Key::Escape)) field->deactivateInputField();
}

// ---- drawing ----

void UiSystem::drawImage(const Image& image, const ScreenRect& r) {
    const Color color = image.drawColor();
    // Empty rects also have to stop here because the sizes are divisors further down.
    if (color.a <= 0 || r.width <= 0 || r.height <= 0) return;
    ScreenRect rect = r;
    if (image.preserveAspect && image.sprite && image.sprite->height() > 0) {
        const float aspect = static_cast<float>(image.sprite->width()) / static_cast<float>(image.sprite->height());
        // Fits the sprite inside the rect and centres it: a 2:1 sprite in a 300x100 rect becomes
        // 200x100, shifted right by 50. A partial fill then applies to this smaller rect.
        if (rect.width / rect.height > aspect) {
            const float w = rect.height * aspect;
            rect.x += (rect.width - w) * 0.5f;
            rect.width = w;
        } else {
            const float h = rect.width / aspect;
            rect.y += (rect.height - h) * 0.5f;
            rect.height = h;
        }
    }
    const float fill = image.type == Image::Type::Filled ? image.fillAmount() : 1.0f;
    if (fill <= 0) return;
    vec2 mn = rect.min(), mx = rect.max();
    vec2 uv0{0, 0}, uv1{1, 1};
    // The rect and the uv range are cut by the same share, so the sprite is cropped rather than
    // squeezed. A fill of 0.25 from the right on a 200 wide rect keeps the last 50 pixels and u
    // from 0.75 to 1.
    if (fill < 1 && image.fillMethod == Image::FillMethod::Horizontal) {
        if (image.fillOrigin == Image::OriginRight) {
            mn.x = mx.x - rect.width * fill;
            uv0.x = 1 - fill;
        } else {
            mx.x = mn.x + rect.width * fill;
            uv1.x = fill;
        }
    } else if (fill < 1 && image.fillMethod == Image::FillMethod::Vertical) {
        if (image.fillOrigin == Image::OriginTop) {
            mx.y = mn.y + rect.height * fill;
            uv1.y = fill;
        } else {
            mn.y = mx.y - rect.height * fill;
            uv0.y = 1 - fill;
        }
    } else if (fill < 1 && image.fillMethod == Image::FillMethod::Radial360) {
        // Angles run clockwise on screen from straight up. The boundary of a rect is straight between its
        // corners, so the sweep's ends and the corners inside it describe the filled part exactly.
        const vec2 c = rect.center();
        const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
        // Indexed by fillOrigin: 0 starts straight down, 1 right, 2 up and 3 left. Other values
        // are clamped into that range.
        static constexpr float starts[] = {math::pi, math::pi * 0.5f, 0.0f, math::pi * 1.5f};
        const float start = starts[std::clamp(image.fillOrigin, 0, 3)];
        const float sign = image.fillClockwise ? 1.0f : -1.0f;
        const float sweep = fill * 2 * math::pi;
        // The angle from straight up to the top right corner: 45 degrees for a square, about 63
        // for a rect twice as wide as high. The other three corners follow by symmetry.
        const float corner = std::atan2(hw, hh);
        const float corners[] = {corner, math::pi - corner, math::pi + corner, 2 * math::pi - corner};
        // Room for the start, up to four corners and the end of the sweep.
        float offsets[6];
        int n = 0;
        offsets[n++] = 0;
        for (const float k : corners) {
            // Offset along the sweep direction from the start to this corner.
            float off = sign > 0 ? k - start : start - k;
            // fmod keeps the sign of its input, so two full turns are added first. Starting left
            // (270 degrees) and going clockwise, the corner at 45 gives -225, then 495, then 135.
            off = std::fmod(off + 4 * math::pi, 2 * math::pi);
            // For a square filled a quarter clockwise from the top, only the corner at 45 degrees
            // lies inside the 90 degree sweep. The fan is then the centre, the middle of the top
            // edge, the top right corner and the middle of the right edge.
            if (off > 0 && off < sweep) offsets[n++] = off;
        }
        offsets[n++] = sweep;
        // The corners come in a fixed order that need not match the sweep from this start.
        // Unsorted, the rim points would jump around the rect and the triangles would overlap.
        for (int i = 1; i < n; ++i)  // at most six entries
            for (int j = i; j > 0 && offsets[j - 1] > offsets[j]; --j) std::swap(offsets[j - 1], offsets[j]);
        std::vector<vec2> points{c};
        std::vector<vec2> uvs{{0.5f, 0.5f}};
        for (int i = 0; i < n; ++i) {
            const float a = start + sign * offsets[i];
            const vec2 d{std::sin(a), -std::cos(a)};
            // Distances along the ray to the left or right edge and to the top or bottom edge; the
            // shorter one is where it leaves the rect. A ray parallel to an edge gets a huge
            // distance instead of a division by zero.
            const float sx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f;
            const float sy = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f;
            const vec2 p = c + d * std::min(sx, sy);
            points.push_back(p);
            uvs.push_back((p - rect.min()) / rect.size());
        }
        list_.addTexturedFan(points, uvs, color, image.sprite);
        return;
    }
    // Corners run top left, top right, bottom right, bottom left, and the uvs below must keep that
    // order. Fully filled images of any method end up here too.
    const vec2 p[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
    const vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    list_.addQuad(p, uv, color, image.sprite);
}

void UiSystem::drawDefaultSlider(const Slider& slider, const ScreenRect& r) {
    const Color tint = slider.stateColor();
    const bool horizontal = slider.direction == Slider::Direction::LeftToRight ||
                            slider.direction == Slider::Direction::RightToLeft;
    const float t = slider.normalizedValue();
    // The track takes 35% of the rect's thickness and is centred across it.
    const float thick = (horizontal ? r.height : r.width) * 0.35f;
    ScreenRect track = r;
    if (horizontal) {
        track.y += (r.height - thick) * 0.5f;
        track.height = thick;
    } else {
        track.x += (r.width - thick) * 0.5f;
        track.width = thick;
    }
    list_.addRect(track.min(), track.max(), Color{0.25f, 0.25f, 0.25f, 0.85f} * tint);
    ScreenRect fill = track;
    vec2 handle{};
    switch (slider.direction) {
        case Slider::Direction::LeftToRight: fill.width *= t; handle = {r.x + r.width * t, r.y + r.height * 0.5f}; break;
        case Slider::Direction::RightToLeft:
            // The start moves by the empty share before the width shrinks; the other way round it
            // would use the shrunk width. At t 0.25 and width 200, x moves by 150 and 50 remain.
            fill.x += fill.width * (1 - t); fill.width *= t; handle = {r.x + r.width * (1 - t), r.y + r.height * 0.5f};
            break;
        case Slider::Direction::TopToBottom: fill.height *= t; handle = {r.x + r.width * 0.5f, r.y + r.height * t}; break;
        case Slider::Direction::BottomToTop:
            fill.y += fill.height * (1 - t); fill.height *= t; handle = {r.x + r.width * 0.5f, r.y + r.height * (1 - t)};
            break;
    }
    list_.addRect(fill.min(), fill.max(), Color{0.35f, 0.7f, 1.0f, 1.0f} * tint);
    // Half the rect's thickness. The handle's centre travels the full length, so it overhangs at
    // the ends: in a 200x40 horizontal slider it is 24 wide and reaches 12 pixels past the rect at
    // t 0.
    const float hs = (horizontal ? r.height : r.width) * 0.5f;
    list_.addRect(handle - vec2{hs * 0.6f, hs}, handle + vec2{hs * 0.6f, hs}, colors::white * tint);
}

void UiSystem::drawInputField(const InputField& field, const ScreenRect& r, float scale) {
    TextStyle style;
    ScreenRect area = r;
    Color color = field.textColor;
    const Text* shown = field.textComponent.get();
    // A linked Text draws the string as a part of its own node, so only its area and style are
    // taken here, to put the caret where its letters are. Without one, the field draws its string
    // itself.
    if (shown) {
        if (const UiRect* tr = shown->getComponent<UiRect>()) area = tr->screenRect();
        style.font = shown->font;
        style.pixelSize = static_cast<float>(shown->fontSize) * scale;
        style.bold = shown->bold;
        style.alignment = shown->alignment;
        style.wrap = false;
        color = shown->color;
    } else {
        const float inset = 6 * scale;
        area = {r.x + inset, r.y, std::max(0.0f, r.width - 2 * inset), r.height};
        style.pixelSize = static_cast<float>(field.fontSize) * scale;
        style.alignment = TextAnchor::MiddleLeft;
        style.wrap = false;
        text_.draw(list_, field.text(), area, style, color * field.stateColor());
    }
    if (!field.isFocused()) return;
    // The caret blinks on real time so it keeps blinking behind a paused game.
    if (std::fmod(world_.time().unscaledTime(), 1.0) >= 0.5) return;
    const vec2 at = text_.caretPosition(field.text(), area, style, field.caretPosition());
    const float h = text_.lineHeight(style);
    // At a small scale the rounded width would be 0 and the caret would vanish, hence the minimum
    // of one pixel.
    const float w = std::max(1.0f, std::round(scale * 2));
    list_.addRect({std::round(at.x), at.y}, {std::round(at.x) + w, at.y + h}, color);
}

void UiSystem::drawNode(const Node& node) {
    GameObject& g = *node.object;
    if (!g.activeInHierarchy()) return;
    const Part* parts = parts_.data() + node.firstPart;
    // Tints get a pass of their own because parts follow component order: an Image listed before
    // its Selectable would otherwise be drawn with the previous tint.
    for (uint32_t i = 0; i < node.partCount; ++i) {
        if (parts[i].kind != Part::SelectablePart) continue;
        auto* s = static_cast<Selectable*>(parts[i].component);
        if (!s->isActiveAndEnabled()) continue;
        Graphic* target = s->targetGraphic.get();
        if (!target) target = g.getComponent<Graphic>();
        if (target) target->setTint(s->stateColor());
    }
    for (uint32_t i = 0; i < node.partCount; ++i) {
        Component* c = parts[i].component;
        if (!c->isActiveAndEnabled()) continue;
        // The kind was set from a dynamic_cast in layoutTree(), which is what makes the
        // static_casts here valid.
        switch (parts[i].kind) {
            case Part::ImagePart: drawImage(*static_cast<const Image*>(c), node.rect); break;
            case Part::TextPart: {
                const auto* text = static_cast<const Text*>(c);
                TextStyle style;
                style.font = text->font;
                // Font sizes are in canvas units: size 20 at scale 1.5 is drawn at 30 pixels.
                style.pixelSize = static_cast<float>(text->fontSize) * node.scale;
                style.bold = text->bold;
                style.alignment = text->alignment;
                style.wrap = text->horizontalOverflow == Text::HorizontalOverflow::Wrap;
                style.clipVertical = text->verticalOverflow == Text::VerticalOverflow::Truncate;
                style.lineSpacing = text->lineSpacing;
                text_.draw(list_, text->text, node.rect, style, text->drawColor());
                break;
            }
            case Part::SliderPart: {
                const auto* slider = static_cast<const Slider*>(c);
                if (!slider->fillRect && !slider->handleRect) drawDefaultSlider(*slider, node.rect);
                break;
            }
            case Part::FieldPart: drawInputField(*static_cast<const InputField*>(c), node.rect, node.scale); break;
            case Part::SelectablePart: break;
        }
    }
}

void UiSystem::drawUi() {
    list_.clear();
    // Laid out before the input is routed, so pointers are tested against where the controls are
    // in this frame.
    layout();
    const size_t before = presses_.size();
    // Read before routeKeys(), which may end the focus. A focused field may have taken text, and
    // the second layout copies it to the linked Text within the same frame.
    const bool hadFocus = focused_.get() != nullptr;
    if (!world_.input().pointerEvents().empty()) routePointers();
    routeKeys();
    // Handlers may have switched panels or moved controls; draw what they left.
    if (!world_.input().pointerEvents().empty() || before != presses_.size() || hadFocus) layout();
    for (const Node& node : nodes_) drawNode(node);
    // The pass gets the list after the canvases are in it and stays open until drawGui() closes
    // it.
    Gui::beginPass(list_, text_);
    guiOpen_ = true;
}

void UiSystem::drawGui() {
    if (guiOpen_) {
        Gui::endPass();
        guiOpen_ = false;
    }
    const ivec2 screen = screenSize();
    // A copy, because drawOverlay() may add or remove overlays and that would invalidate the
    // iteration. One removed during the loop is still in the copy, so it has to stay alive until
    // the loop ends.
    const auto overlays = overlays_;
    for (UiOverlay* o : overlays) o->drawOverlay(list_, text_, screen);
    // Without a RenderSystem the finished list goes nowhere and is cleared by the next drawUi().
    if (auto* render = world_.system<RenderSystem>()) render->submitUi(list_);
}

}  // namespace zen

namespace zen {

// Measured in canvas units at the font size itself, so the answer does not depend on the screen.
float Text::preferredWidth() const {
    TextStyle style;
    style.font = font;
    style.pixelSize = static_cast<float>(fontSize);
    style.bold = bold;
    style.lineSpacing = lineSpacing;
    // Wrapping is off even for a Text set to wrap: this is the width it wants with its lines
    // unbroken.
    style.wrap = false;
    return world().ensureSystem<UiSystem>().textRenderer().measure(text, style).x;
}

float Text::preferredHeight() const {
    TextStyle style;
    style.font = font;
    style.pixelSize = static_cast<float>(fontSize);
    style.bold = bold;
    style.lineSpacing = lineSpacing;
    style.wrap = horizontalOverflow == HorizontalOverflow::Wrap;
    const UiRect* rect = getComponent<UiRect>();
    // The width to wrap at is the one from the last layout, so a rect resized since then counts
    // only after the next one. It is in canvas units, like the unscaled font size above.
    const float width = rect ? rect->canvasRect().width : 0;
    return world().ensureSystem<UiSystem>().textRenderer().measure(text, style, width).y;
}

}  // namespace zen
